// The start screen's status lines: which course service the client talks to, the
// connection test, the sign-in, the courses known and kept, and the running download.
// Refreshed each frame from the service layer; a missing label is skipped. Each text
// is made again only when what it shows changed.
#pragma once

#include "app/KeptText.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/ui/Text.h"
#include "service/OVRA_ServiceLayer.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <tuple>

class StatusPanel : public Component {
public:
    Ref<OVRA::OVRA_ServiceLayer> serviceLayer;
    Ref<Text> serviceLine;
    Ref<Text> connectionLine;
    Ref<Text> accountLine;
    Ref<Text> libraryLine;
    Ref<Text> downloadLine;
    std::string serviceAddress;

    void OnUpdate() override;

    // The texts the lines show, as pure functions of the service layer's state.
    static std::string ConnectionText(const OVRA::OVRA_ServiceLayer& service, double secondsRunning);
    static std::string AccountText(const OVRA::OVRA_ServiceLayer& service);
    static std::string LibraryText(const OVRA::OVRA_ServiceLayer& service);
    static std::string DownloadText(const OVRA::OVRA_ServiceLayer& service);

private:
    // What the texts are made from.
    static constexpr double kTestSeconds = 6.0;
    static std::string_view Email(const OVRA::OVRA_ServiceLayer& service);
    static std::ptrdiff_t KeptCourses(const OVRA::OVRA_ServiceLayer& service);
    static int DownloadPercent(const OVRA::OVRA_ServiceLayer& service);

    KeptText<std::tuple<std::string>> serviceText;
    KeptText<std::tuple<bool, bool>> connectionText;
    KeptText<std::tuple<bool, std::string>> accountText;
    KeptText<std::tuple<bool, std::size_t, std::ptrdiff_t>> libraryText;
    KeptText<std::tuple<bool, std::string, int>> downloadText;
};
