/*
 * Builds a GLSL program from two sources and owns its GL name. Build goes through Compile once per
 * stage, then links; a failure leaves no program and puts the driver's log in the error text. The
 * calls, the destructor's included, need the GL context current.
 */
#include "platform/window/GlProgram.h"

#include <vector>

GlProgram::~GlProgram() { Release(); }

GLuint GlProgram::Compile(GLenum kind, const char* source, std::string& error) {
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == GL_TRUE) return shader;
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // The reported length includes the terminator; with no log, one zeroed char still makes a
    // valid empty string.
    std::vector<char> log(static_cast<std::size_t>(length > 1 ? length : 1));
    glGetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), nullptr, log.data());
    error = std::string(kind == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + log.data();
    glDeleteShader(shader);
    return 0;
}

bool GlProgram::Build(const char* vertexSource, const char* fragmentSource, std::string& error) {
    // The old program goes first, so a failed rebuild does not keep it.
    Release();
    GLuint vertex = Compile(GL_VERTEX_SHADER, vertexSource, error);
    if (!vertex) return false;
    GLuint fragment = Compile(GL_FRAGMENT_SHADER, fragmentSource, error);
    if (!fragment) {
        glDeleteShader(vertex);
        return false;
    }
    program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    // Attached shaders are only marked here and go away with the program.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok == GL_TRUE) return true;
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::vector<char> log(static_cast<std::size_t>(length > 1 ? length : 1));
    glGetProgramInfoLog(program, static_cast<GLsizei>(log.size()), nullptr, log.data());
    error = std::string("link: ") + log.data();
    Release();
    return false;
}

void GlProgram::Release() {
    if (program) glDeleteProgram(program);
    program = 0;
}

// GL ignores uniform writes to location -1.
GLint GlProgram::Uniform(const char* name) const { return program ? glGetUniformLocation(program, name) : -1; }
