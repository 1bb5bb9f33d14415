/*
 * Compiles a vertex and a fragment shader behind a common prefix and links them. Build works on
 * local objects and replaces the member program only after a successful link, so a failed rebuild
 * keeps the former one usable. Building, and deleting a built program, need a current GL context.
 */
#include "platform/render/gl_program.h"

#include <vector>

namespace lp::render {

namespace {

std::string InfoLog(GLuint object, bool isProgram) {
    GLint length = 0;
    if (isProgram) glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    else glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    // At least one zeroed byte, so that a missing log reads as an empty string.
    std::vector<char> text(static_cast<size_t>(length > 0 ? length : 1), '\0');
    if (isProgram) glGetProgramInfoLog(object, length, nullptr, text.data());
    else glGetShaderInfoLog(object, length, nullptr, text.data());
    return text.data();
}

GLuint Compile(GLenum stage, std::string_view prefix, std::string_view body, std::string* log) {
    const GLuint shader = glCreateShader(stage);
    const GLchar* parts[] = {prefix.data(), body.data()};
    // The lengths are passed because a string_view need not end in a null character.
    const GLint lengths[] = {static_cast<GLint>(prefix.size()), static_cast<GLint>(body.size())};
    glShaderSource(shader, 2, parts, lengths);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == GL_TRUE) return shader;
    if (log) *log = InfoLog(shader, false);
    glDeleteShader(shader);
    return 0;
}

}  // namespace

GlProgram::~GlProgram() {
    if (program_) glDeleteProgram(program_);
}

bool GlProgram::Build(const ShaderSource& source, std::string_view prefix, std::string* log) {
    std::string why;
    const GLuint vertex = Compile(GL_VERTEX_SHADER, prefix, source.vertex, &why);
    if (!vertex) {
        if (log) *log = "shader \"" + std::string(source.name) + "\", vertex stage: " + why;
        return false;
    }
    const GLuint fragment = Compile(GL_FRAGMENT_SHADER, prefix, source.fragment, &why);
    if (!fragment) {
        glDeleteShader(vertex);
        if (log) *log = "shader \"" + std::string(source.name) + "\", fragment stage: " + why;
        return false;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    // GL only marks attached shaders for deletion; they go when the program does, on either path
    // below.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        if (log) *log = "shader \"" + std::string(source.name) + "\", link: " + InfoLog(program, true);
        glDeleteProgram(program);
        return false;
    }
    // Uniform locations fetched from the old program must be looked up again after this.
    if (program_) glDeleteProgram(program_);
    program_ = program;
    return true;
}

}  // namespace lp::render
