/*
 * Builds replies for the handlers: three factories put a finished text in the body under its
 * content type, while File only records a path.
 */
#include "refservice/Reply.h"

Reply Reply::Json(int status, const nlohmann::ordered_json& document) {
    Reply reply;
    reply.status = status;
    reply.body = document.dump();
    return reply;
}

Reply Reply::Text(int status, std::string text) {
    Reply reply;
    reply.status = status;
    reply.contentType = "text/plain; charset=utf-8";
    reply.body = std::move(text);
    return reply;
}

Reply Reply::Html(int status, std::string page) {
    Reply reply;
    reply.status = status;
    reply.contentType = "text/html; charset=utf-8";
    reply.body = std::move(page);
    return reply;
}

// Nothing is opened here, so status keeps its default 200 until ReplySender finds the file and the
// range.
Reply Reply::File(const MediaFile& media) {
    Reply reply;
    reply.contentType = media.contentType;
    reply.file = media.relativePath;
    return reply;
}
