#include "platform/core/BlockPool.h"
#include "platform/core/ComponentAllocator.h"

#include "EngineFixture.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

struct Taken {
    unsigned char* block;
    std::size_t size;
    unsigned char mark;
};

// Every block is filled with its own mark after all are taken: a block cut too small
// for its size, or handed out twice, shows as another block's mark.
void ExpectApartAndIntact(std::size_t unit, const std::vector<std::size_t>& sizes) {
    BlockPool pool(unit);
    std::vector<Taken> taken;
    for (int round = 0; round < 3; ++round)
        for (std::size_t size : sizes) {
            auto mark = static_cast<unsigned char>(taken.size() % 251 + 1);
            taken.push_back({static_cast<unsigned char*>(pool.Take(size)), size, mark});
        }
    for (const Taken& each : taken) std::memset(each.block, each.mark, each.size);
    for (const Taken& each : taken) {
        if (each.size <= BlockPool::kLargest && BlockPool::Pooling())
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(each.block) % unit, 0u) << "size " << each.size;
        for (std::size_t i = 0; i < each.size; ++i)
            if (each.block[i] != each.mark) {
                ADD_FAILURE() << "a block of " << each.size << " bytes was overwritten at byte " << i;
                break;
            }
    }
    for (const Taken& each : taken) pool.Give(each.block, each.size);
}

} // namespace

TEST(BlockPool, BlocksOfEverySizeAreAlignedApartAndKeepTheirContents) {
    std::vector<std::size_t> sizes{1,  8,   15,  16,  17,  31,  33,   48,   63,   64,
                                   65, 100, 127, 128, 129, 500, 1023, 1024, 1025, 5000};
    for (std::size_t unit : {16u, 64u}) {
        SCOPED_TRACE("unit " + std::to_string(unit));
        ExpectApartAndIntact(unit, sizes);
    }
}

TEST(BlockPool, AFreedBlockServesTheNextRequestOfItsSizeOnly) {
    if (!BlockPool::Pooling()) GTEST_SKIP() << "blocks come from the global heap in this build";
    BlockPool pool(16);
    void* first = pool.Take(40); // a 48-byte block
    void* second = pool.Take(40);
    EXPECT_EQ(static_cast<char*>(second) - static_cast<char*>(first), 48) << "blocks made in a row lie in a row";
    pool.Give(first, 40);
    void* larger = pool.Take(64);
    EXPECT_NE(larger, first) << "a 48-byte block given for 64 bytes";
    EXPECT_EQ(pool.Take(33), first) << "the freed 48-byte block is not reused";
}

namespace {
template <std::size_t Bytes>
class Payload : public Component {
public:
    explicit Payload(unsigned char value) : value(value) { std::memset(bytes, value, Bytes); }
    bool Intact() const {
        for (unsigned char byte : bytes)
            if (byte != value) return false;
        return true;
    }
    void OnUpdate() override { ++updates; }
    unsigned char value;
    unsigned char bytes[Bytes];
    int updates = 0;
};
} // namespace

// Components of several sizes share the pool: destroying some and adding others in
// their freed places leaves every live component's fields as they were set, and the
// walk over the step lists reaches exactly the live ones.
TEST_F(EngineTest, ComponentsOfMixedSizesMadeAndDestroyedInTurnKeepTheirFields) {
    struct Made {
        SceneObject* object;
        Component* component;
        std::function<bool()> intact;
        std::function<int()> updates;
    };
    std::vector<Made> made;
    unsigned char value = 0;
    auto add = [&](int kind) {
        SceneObject& object = scene().CreateObject("payload");
        ++value;
        if (kind == 0) {
            auto& c = object.AddComponent<Payload<7>>(value);
            made.push_back({&object, &c, [&c] { return c.Intact(); }, [&c] { return c.updates; }});
        } else if (kind == 1) {
            auto& c = object.AddComponent<Payload<60>>(value);
            made.push_back({&object, &c, [&c] { return c.Intact(); }, [&c] { return c.updates; }});
        } else {
            auto& c = object.AddComponent<Payload<300>>(value);
            made.push_back({&object, &c, [&c] { return c.Intact(); }, [&c] { return c.updates; }});
        }
    };
    for (int i = 0; i < 60; ++i) add(i % 3);
    Frames(2);
    // Destroy every other one, then fill their places with components of other sizes.
    std::vector<Made> kept;
    for (std::size_t i = 0; i < made.size(); ++i)
        if (i % 2 == 0)
            scene().Destroy(*made[i].object);
        else
            kept.push_back(made[i]);
    Frames(1);
    made = kept;
    for (int i = 0; i < 60; ++i) add((i + 1) % 3);
    std::vector<int> before;
    for (const Made& each : made) before.push_back(each.updates());
    Frames(3); // the new ones start at the first and take its step too
    for (std::size_t i = 0; i < made.size(); ++i) {
        EXPECT_TRUE(made[i].intact()) << "component " << i << " was overwritten";
        EXPECT_EQ(made[i].updates() - before[i], 3) << "component " << i;
    }
}
