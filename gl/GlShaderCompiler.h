#pragma once

#include <istream>
#include <string>

// Compiles one GL_VERTEX_SHADER or GL_FRAGMENT_SHADER from the text of the
// stream on the current context and returns its name. An unreadable or empty
// stream, a failed creation and a failed compilation are written to the log
// and raise an internal error; a shader that failed to compile is released
// first, so no dead name stays registered.
unsigned int createGlShader(std::istream& source, unsigned int shaderType);
unsigned int createGlShaderFromString(const std::string& source, unsigned int shaderType);
