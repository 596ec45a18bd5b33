// The state store written without pause, for the kill test: row after row, each in its
// own write, continuing from the highest number already stored; the number of each
// write goes to standard output once the store answered it.
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/ManualClock.h"
#include "platform/store/StateStore.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: state_store_probe STORE\n");
        return 2;
    }
    Log::SetStandardOutput(false);
    Engine engine(std::make_unique<ManualClock>());
    StateStore store(argv[1]);
    if (!store.Define("CREATE TABLE IF NOT EXISTS notes (account TEXT NOT NULL, name TEXT NOT NULL, "
                      "amount INTEGER, share REAL, PRIMARY KEY (account, name));"))
        return 1;
    auto rows = store.ReadNow("SELECT MAX(amount) FROM notes WHERE account = 'probe'");
    std::int64_t next = rows.empty() ? 1 : StateStore::Integer(rows[0][0]) + 1;
    for (;;) {
        for (int i = 0; i < 20; ++i, ++next)
            store.Write("INSERT INTO notes (account, name, amount) VALUES ('probe', ?, ?) "
                        "ON CONFLICT (account, name) DO UPDATE SET amount = excluded.amount",
                        {std::string(next % 2 ? "odd" : "even"), next}, [next](bool ok) {
                            if (!ok) return;
                            std::printf("%lld\n", static_cast<long long>(next));
                            std::fflush(stdout);
                        });
        store.Flush();
        engine.RunFrame();
    }
}
