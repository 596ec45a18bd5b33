// Named text constants of the client, kept for tools and scenes that look them up by
// name. Nothing in the service layer reads them: the cover file, for one, is
// "cover.png" (StorageLayout), not CoverFileName.
#pragma once

namespace OVRA {

// NOLINTBEGIN(readability-identifier-naming): the names are the table's own.
struct ConstantStrings {
    static constexpr const char* CoverFileName = "CoverArt.jpg";
    static constexpr const char* Cover1024FileName = "CoverArt_1024.jpg";
    static constexpr const char* lessonKey = "TargetLesson";
    static constexpr const char* publisherKey = "TargetAppPublisher";
    static constexpr const char* publisherURL = "TargetURL";
    static constexpr const char* templateKey = "TargetTemplate";
    static constexpr const char* platformKey = "TargetPlatformIndex";
    static constexpr const char* simulationKey = "UserSimulationMode";
};
// NOLINTEND(readability-identifier-naming)

} // namespace OVRA
