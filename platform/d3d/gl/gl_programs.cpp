/*
 * Turns pipeline keys into linked GL programs and remembers the outcome, failures included. On a
 * miss, ProgramCache::get generates and compiles both shaders, links them, fixes the sampler units
 * and looks up the uniform arrays. It needs the GL context current, as does clear when it deletes
 * programs.
 */
#include "platform/d3d/gl/gl_programs.h"

#include <cstdio>
#include <string>

#include "platform/d3d/gl/gl_call.h"

namespace glb {

namespace {

GLuint compile(GLenum type, const std::string& source) {
    GLuint shader = DGL(glCreateShader(type));
    const char* text = source.c_str();
    DGL(glShaderSource(shader, 1, &text, nullptr));
    DGL(glCompileShader(shader));
    GLint ok = 0;
    DGL(glGetShaderiv(shader, GL_COMPILE_STATUS, &ok));
    if (!ok) {
        char log[2048];
        DGL(glGetShaderInfoLog(shader, sizeof log, nullptr, log));
        std::fprintf(stderr, "OpenGL device: pipeline shader does not compile:\n%s\n%s\n", log, text);
        DGL(glDeleteShader(shader));
        return 0;
    }
    return shader;
}

GLuint link(GLuint vs, GLuint fs) {
    GLuint program = DGL(glCreateProgram());
    DGL(glAttachShader(program, vs));
    DGL(glAttachShader(program, fs));
    DGL(glLinkProgram(program));
    // A shader that is still attached is only marked by glDeleteShader; detaching lets the deletes
    // in get free it at once.
    DGL(glDetachShader(program, vs));
    DGL(glDetachShader(program, fs));
    GLint ok = 0;
    DGL(glGetProgramiv(program, GL_LINK_STATUS, &ok));
    if (!ok) {
        char log[2048];
        DGL(glGetProgramInfoLog(program, sizeof log, nullptr, log));
        std::fprintf(stderr, "OpenGL device: pipeline program does not link:\n%s\n", log);
        DGL(glDeleteProgram(program));
        return 0;
    }
    return program;
}

}  // namespace

Program* ProgramCache::get(const PipelineKey& key) {
    auto it = programs_.find(key);
    if (it != programs_.end()) return it->second->name ? it->second.get() : nullptr;
    auto program = std::make_unique<Program>();
    GLuint vs = compile(GL_VERTEX_SHADER, vertexShaderSource(key));
    // A failed vertex shader skips the fragment shader, and link runs only when both exist.
    GLuint fs = vs ? compile(GL_FRAGMENT_SHADER, fragmentShaderSource(key)) : 0;
    if (vs && fs) program->name = link(vs, fs);
    if (vs) DGL(glDeleteShader(vs));
    if (fs) DGL(glDeleteShader(fs));
    if (program->name) {
        // glUniform1i writes to the program in use, so the new one is bound briefly and the
        // caller's is put back.
        GLint previous = 0;
        DGL(glGetIntegerv(GL_CURRENT_PROGRAM, &previous));
        DGL(glUseProgram(program->name));
        DGL(glUniform1i(glGetUniformLocation(program->name, "uTex0"), 0));
        DGL(glUniform1i(glGetUniformLocation(program->name, "uTex1"), 1));
        DGL(glUseProgram(GLuint(previous)));
        const char* names[kGroupCount] = {"uT", "uL", "uP"};
        // An array the linker dropped as unused gives -1, a location that glUniform calls ignore.
        for (int g = 0; g < kGroupCount; ++g) program->location[g] = DGL(glGetUniformLocation(program->name, names[g]));
        ++built_;
    }
    // A key that failed stays cached as a program without a name, so it is not retried per draw.
    Program* result = program->name ? program.get() : nullptr;
    // The map owns the Program through a pointer, so the returned address survives rehashing and
    // stays valid until clear.
    programs_.emplace(key, std::move(program));
    return result;
}

void ProgramCache::clear(bool deleteGL) {
    if (deleteGL)
        for (auto& entry : programs_)
            if (entry.second->name) DGL(glDeleteProgram(entry.second->name));
    programs_.clear();
}

}  // namespace glb
