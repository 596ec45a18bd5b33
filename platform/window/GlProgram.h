// One linked GLSL program and the locations of its uniforms. Compile errors are
// returned as text (with the driver's log) instead of thrown.
#pragma once

#include "platform/window/GlApi.h"

#include <string>

class GlProgram {
public:
    GlProgram() = default;
    ~GlProgram();
    GlProgram(const GlProgram&) = delete;
    GlProgram& operator=(const GlProgram&) = delete;

    bool Build(const char* vertexSource, const char* fragmentSource, std::string& error);
    void Release();
    GLuint Id() const { return program; }
    GLint Uniform(const char* name) const;

private:
    static GLuint Compile(GLenum kind, const char* source, std::string& error);
    GLuint program = 0;
};
