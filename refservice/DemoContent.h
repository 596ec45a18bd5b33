// What the demo catalogue holds, decided from a seed alone: products, courses with
// chapters, sections and videos, accounts, and the few distinct clips and pictures
// the courses share. Writing the files is DemoCatalogue's job; this only plans.
#pragma once

#include "refservice/Catalogue.h"
#include "refservice/ClipEncoder.h"
#include "refservice/CoverPainter.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

struct DemoClip {
    std::string file;      // catalogue-relative
    std::string thumbnail; // catalogue-relative
    ClipSpec spec;
};

struct DemoPicture {
    std::string file; // catalogue-relative
    int width = 0;
    int height = 0;
    Rgb field;
    Rgb ink;
    std::string text;
};

struct DemoPlan {
    std::vector<CatalogueCourse> courses;
    std::vector<CatalogueAccount> accounts;
    std::vector<DemoClip> clips;
    std::vector<DemoPicture> pictures;
};

class DemoContent {
public:
    static constexpr const char* kLargeCourse = "large-sample";
    static constexpr std::uint64_t kLargeVideoBytes = 300ull * 1024 * 1024;

    // Video durations are left empty: they are known once the clips are encoded.
    static DemoPlan Plan(unsigned seed, bool large);
    // Gives every video made from `file` the duration `seconds`, written "m:ss".
    static void SetDuration(DemoPlan& plan, const std::string& file, int seconds);
    static std::string DurationText(int seconds);
    static nlohmann::ordered_json CatalogueJson(const DemoPlan& plan);
    static std::string PasswordDigest(const std::string& password);
};
