// The course catalogue a reference service serves: accounts, courses and the media
// files they name, read once from a catalogue folder and never changed afterwards
// (so handler threads share it without locks). Every media file is checked at load
// to lie inside the folder; requests reach files only through this table, never by
// turning a request path into a file path.
#pragma once

#include <map>
#include <string>
#include <vector>

struct CatalogueApp {
    std::string name;
    std::string safename;
    std::string genre;
    std::string grouping;
};

struct CatalogueVideo {
    int id = 0;
    int number = 0; // 1..n in walk order, given by the loader
    std::string title;
    std::string duration;
    std::string file;      // catalogue-relative; empty: the video has no address
    std::string thumbnail; // catalogue-relative; may be empty
};

struct CatalogueSection {
    std::string name;
    std::vector<CatalogueVideo> videos;
};

struct CatalogueChapter {
    std::string name;
    std::vector<CatalogueSection> sections;
};

struct CatalogueCourse {
    int id = 0;
    std::string safetitle;
    std::string safeurl;
    std::string number;
    std::string title;
    std::string blurb;
    std::string description;
    std::string difficulty;
    std::string cover; // catalogue-relative; may be empty
    CatalogueApp app;
    std::vector<CatalogueChapter> chapters;
};

struct CatalogueAccount {
    int id = 0;
    std::string email;
    std::string password;             // MD5 digest of the password, 32 lower-case hex digits
    std::vector<std::string> courses; // safetitles, in the order the account lists them
};

struct MediaFile {
    std::string path;         // absolute path inside the catalogue folder, links resolved
    std::string relativePath; // the same below the folder, opened at serving without links
    std::string contentType;
};

class Catalogue {
public:
    static constexpr const char* kFileName = "catalogue.json";

    // Reads DIR/catalogue.json. False (with log lines) when the file is missing or
    // unreadable; single bad courses or accounts are skipped with a warning.
    bool Load(const std::string& dir);

    const std::string& Root() const { return root; }
    const std::vector<CatalogueCourse>& Courses() const { return courses; }
    const std::vector<CatalogueAccount>& Accounts() const { return accounts; }
    const CatalogueAccount* FindAccount(const std::string& email) const;
    const CatalogueAccount* FindAccountById(int id) const;
    const CatalogueCourse* FindCourse(const std::string& safetitle) const;
    bool Owns(const CatalogueAccount& account, const std::string& safetitle) const;
    // The file served at a request path ("/media/..."), or null.
    const MediaFile* FindMedia(const std::string& requestPath) const;

    // Request paths of a course's media; empty when the course names no such file.
    static std::string CoverPath(const CatalogueCourse& course);
    static std::string VideoPath(const CatalogueCourse& course, const CatalogueVideo& video);
    static std::string VideoAlternatePath(const CatalogueCourse& course, const CatalogueVideo& video);
    static std::string ThumbnailPath(const CatalogueCourse& course, const CatalogueVideo& video);

    // Plain names only (letters, digits, dashes), so a name is safe in a path and an address.
    static bool IsPlainName(const std::string& text);

private:
    bool AddCourse(CatalogueCourse course);
    bool AddMedia(const std::string& requestPath, const std::string& relativeFile);
    void AddAccount(CatalogueAccount account);
    std::string ResolveInside(const std::string& relativeFile) const;

    std::string root;
    std::vector<CatalogueCourse> courses;
    std::vector<CatalogueAccount> accounts;
    std::map<std::string, std::size_t> courseIndex;
    std::map<std::string, MediaFile> media;
};
