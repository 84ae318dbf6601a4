/*
 * Builds one linked GL program for each combination of compile-time constant values and routes
 * uniform, attribute and draw calls to the current one. loadShader() merges the constants of both
 * sources into one table, compiles every variant and then looks up the standard keys in each.
 * Choosing a constant value only records it; bind() turns the recorded choices into a variant
 * number, and the setters read that variant's locations. The working order is therefore load, map
 * constants, select, bind, set uniforms and attributes, draw. clear() brings the object back to
 * its empty state, and a failed build goes through it as well.
 */
#include "gl/shading/ShaderObject.h"

#include <GL/glew.h>

#include <cmath>
#include <sstream>
#include <tuple>
#include <utility>

#include "core/GSException.h"
#include "core/InternalError.h"
#include "core/Tlog.h"
#include "core/globals/GSGlobals.h"
#include "gl/GLObjectRegistry.h"
#include "gl/GlShaderCompiler.h"

namespace {

// A line feed is not listed because the callers work on text already split into lines. The
// carriage return is, so sources with CRLF line ends yield the same words.
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// Gives an empty string for an empty or blank line. Leading blanks are skipped, so an indented
// directive is still recognised.
std::string firstWord(const std::string& line)
{
    std::size_t begin = 0;
    while (begin < line.size() && isBlank(line[begin]))
        ++begin;
    std::size_t end = begin;
    while (end < line.size() && !isBlank(line[end]))
        ++end;
    return line.substr(begin, end - begin);
}

std::vector<std::string> words(const std::string& text)
{
    std::istringstream stream(text);
    std::vector<std::string> result;
    std::string word;
    while (stream >> word)
        result.push_back(word);
    return result;
}

} // namespace

// The name arrays have no initial values of their own, so they are filled with kNoName before
// clear() or isValid() can read them.
ShaderObject::ShaderObject(std::string name) : mName(std::move(name))
{
    mVertexShaders.fill(kNoName);
    mFragmentShaders.fill(kNoName);
    mPrograms.fill(kNoName);
}

// The delegated constructor has finished when loadShader() runs, so if loading throws, the
// destructor still runs. It then finds an object that is already empty or was never filled.
ShaderObject::ShaderObject(const std::string& vertexSource, const std::string& fragmentSource, std::string name)
    : ShaderObject(std::move(name))
{
    loadShader(vertexSource, fragmentSource);
}

// Deletes immediately, which needs the owning context to be current. If it is not, forgetGlNames()
// has to be called first, leaving nothing to delete here.
ShaderObject::~ShaderObject()
{
    clear(false);
}

// ---------------------------------------------------------------------------
// Sources and variants

void ShaderObject::parseShaderSource(const std::string& source, ConstantMap& constants, std::string& body,
                                     std::string& versionLine)
{
    std::size_t start = 0;
    while (start < source.size()) {
        std::size_t end = source.find('\n', start);
        // A last line without a line feed is still processed, and ends with one if it goes into
        // the body.
        if (end == std::string::npos)
            end = source.size();
        const std::string line = source.substr(start, end - start);
        start = end + 1;

        const std::string word = firstWord(line);
        // The marker must be a whole word, so "//CCx" or "// CC" remains ordinary body text. A
        // marker line with fewer than three words declares nothing and is dropped, which
        // guarantees that each stored constant has at least one value.
        if (word == "//CC") {
            std::vector<std::string> parts = words(line);
            if (parts.size() >= 3) {
                const std::string constant = parts[1];
                constants[constant] = std::vector<std::string>(parts.begin() + 2, parts.end());
            }
        } else if (word == "#version") {
            // The line is kept out of the body because the generated defines must come after it
            // and before the rest of the source.
            versionLine = line + "\n";
        } else {
            body += line;
            body += '\n';
        }
    }
}

// Without constants the result is empty, although the object then still has one variant.
std::vector<std::vector<std::string>> ShaderObject::enumerateValueCombinations() const
{
    std::vector<std::vector<std::string>> combinations;
    if (mConstantValues.empty())
        return combinations;
    for (std::int32_t v = 0; v < mNumVariants; ++v) {
        std::vector<std::string> values(mConstantValues.size());
        std::int32_t rest = v;
        for (std::size_t k = mConstantValues.size(); k-- > 0;) {
            const auto count = static_cast<std::int32_t>(mConstantValues[k].size());
            values[k] = mConstantValues[k][static_cast<std::size_t>(rest % count)];
            rest /= count;
        }
        combinations.push_back(std::move(values));
    }
    return combinations;
}

// Reads the variant number as mixed-radix digits, taking the last constant first. With values {0,
// 1} for the first constant and {5, 6, 7} for the second, variant 4 gives 4 % 3 = 1, so the second
// is 6; the rest is 4 / 3 = 1, so the first is 1. selectedVariant() is the inverse, and both must
// keep the same digit order.
std::string ShaderObject::variantPrefix(std::int32_t variant) const
{
    std::string prefix;
    std::int32_t rest = variant;
    std::vector<std::string> values(mConstantValues.size());
    for (std::size_t k = mConstantValues.size(); k-- > 0;) {
        const auto count = static_cast<std::int32_t>(mConstantValues[k].size());
        values[k] = mConstantValues[k][static_cast<std::size_t>(rest % count)];
        rest /= count;
    }
    for (std::size_t k = 0; k < mConstantNames.size(); ++k)
        prefix += "#define " + mConstantNames[k] + " " + values[k] + "\n";
    return prefix;
}

void ShaderObject::loadShader(const std::string& vertexSource, const std::string& fragmentSource)
{
    if (mNumVariants > 0) {
        Tlog::verboseLine().markError() << "Loaded Shader: " << mName << std::endl;
        GS_RAISE_INTERNAL_ERROR_DETAIL("Shader loaded twice without clear:", __LINE__, mName);
    }
    // Both sources fill the same map, so either may use a constant declared in the other. If both
    // declare the same name, the fragment source's value list wins because it is parsed second.
    ConstantMap constants;
    std::string vertexBody, fragmentBody, vertexVersion, fragmentVersion;
    parseShaderSource(vertexSource, constants, vertexBody, vertexVersion);
    parseShaderSource(fragmentSource, constants, fragmentBody, fragmentVersion);

    // Refuse an oversized family before anything is compiled or stored.
    std::int64_t variantCount = 1;
    // The limit is tested after every factor, so the product stops growing soon after passing 128
    // instead of overflowing. With no constants it stays 1, which means a single variant.
    for (const auto& entry : constants) {
        variantCount *= static_cast<std::int64_t>(entry.second.size());
        if (variantCount > kMaxVariants) {
            Tlog::verboseLine().markError() << "ShaderObject::loadShader(): Shader " << mName
                                            << " declares more than " << kMaxVariants << " variants" << std::endl;
            GS_RAISE_INTERNAL_ERROR_DETAIL("Too many shader variants in", __LINE__, mName);
        }
    }
    // The three vectors share one index per constant. Every selection starts at value 0, which
    // corresponds to variant 0.
    for (const auto& entry : constants) {
        mConstantNames.push_back(entry.first);
        mConstantValues.push_back(entry.second);
        mSelectedValues.push_back(0);
    }
    // Has to be set before the keys are registered, because registerVariable() checks isValid()
    // and loops over this count.
    mNumVariants = static_cast<std::int32_t>(variantCount);
    mCurrentVariant = 0;

    for (std::int32_t v = 0; v < mNumVariants; ++v) {
        const std::string prefix = variantPrefix(v);
        // GLSL accepts only white space and comments ahead of "#version", so the version line
        // leads, followed by the defines and then the body that uses them.
        buildVariant(v, vertexVersion + prefix + vertexBody, fragmentVersion + prefix + fragmentBody);
    }
    registerStandardKeys();
    Tlog::verboseLine() << "Loaded Shader: " << mName << std::endl;
}

// Both shaders are compiled before the program is created. A compile failure therefore leaves no
// program in this slot, and clear() deletes a lone vertex shader without detaching it.
void ShaderObject::buildVariant(std::int32_t v, const std::string& vertexText, const std::string& fragmentText)
{
    const auto slot = static_cast<std::size_t>(v);
    for (const auto& [text, type, store] :
         {std::tuple{&vertexText, GL_VERTEX_SHADER, &mVertexShaders},
          std::tuple{&fragmentText, GL_FRAGMENT_SHADER, &mFragmentShaders}}) {
        try {
            (*store)[slot] = createGlShaderFromString(*text, static_cast<unsigned int>(type));
        } catch (const GSExceptionBase&) {
            // A half-built object must never be bound: drop what exists, as
            // after a link failure.
            clear(false);
            GS_RAISE_INTERNAL_ERROR_DETAIL("Shader compilation failed in", __LINE__, mName);
        }
    }
    const std::string label = mName + ", version " + std::to_string(v);
    mPrograms[slot] = GLObjectRegistry::createProgram(label.c_str());
    glAttachShader(mPrograms[slot], mVertexShaders[slot]);
    glAttachShader(mPrograms[slot], mFragmentShaders[slot]);
    glLinkProgram(mPrograms[slot]);
    GLint status = GL_FALSE;
    glGetProgramiv(mPrograms[slot], GL_LINK_STATUS, &status);
    if (status != GL_TRUE)
        failLink(v, label);
}

// The prefix and the linker log are read before clear(), which erases the constants and deletes
// the program they come from.
void ShaderObject::failLink(std::int32_t v, const std::string& label)
{
    const unsigned int program = mPrograms[static_cast<std::size_t>(v)];
    Tlog::verboseLine().markError() << "Link error in " << label << ": ShaderObject::loadShader() failed."
                                    << std::endl;
    Tlog::verboseLine() << "Shader prefix: " << variantPrefix(v) << std::endl;
    GLint logSize = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &logSize);
    Tlog::verboseLine() << "logSize: " << logSize << std::endl;
    bool logged = false;
    if (logSize > 0) {
        // The reported size includes the terminating null while the written count does not, so the
        // text is built from the written count.
        std::vector<char> text(static_cast<std::size_t>(logSize), '\0');
        GLsizei written = 0;
        glGetProgramInfoLog(program, logSize, &written, text.data());
        if (written > 0) {
            Tlog::verboseLine() << "Shader Compile Log:" << std::string(text.data(), static_cast<std::size_t>(written))
                                << std::endl;
            logged = true;
        }
    }
    if (!logged)
        Tlog::verboseLine() << "Unknown reason, shader linker log is empty." << std::endl;
    Tlog::verboseLine().markError() << "ShaderObject ctor: Error linking gl shader program." << std::endl;
    clear(false);
    GS_RAISE_INTERNAL_ERROR_DETAIL("Shader program link failed:", __LINE__, label);
}

// A name that a program lacks is simply left unregistered, so a shader may use any subset of
// these. The log-depth constant is not mapped here; its key needs a mapCompileTimeConstant() call
// before setLogDepth() can be used.
void ShaderObject::registerStandardKeys()
{
    registerUniform("uPoFX0Z", kUniformPose);
    registerUniform("uMoCQ0Z", kUniformModelView);
    registerUniform("uPrCR0Z", kUniformProjection);
    registerUniform("uMoCF0Z", kUniformScreenTransform);
    registerUniform("uCoCK0Z", kUniformUseVertexColor);
    registerUniform("uUnCL0Z", kUniformColor);
    registerAttribute("aVeCA0Z", kAttribVertex);
    registerAttribute("aTeAV0Z", kAttribTexCoord);
    registerAttribute("aCoFW0Z", kAttribColor);
    registerUniform("uNeCN0Z", kUniformLogDepthNear);
    registerUniform("uLoCP0Z", kUniformLogDepthLnFarOverNear);
}

// ---------------------------------------------------------------------------
// Keys, selection, binding, release

bool ShaderObject::isValid() const
{
    return mNumVariants >= 1 && mPrograms[static_cast<std::size_t>(mCurrentVariant)] != kNoName;
}

void ShaderObject::requireValid(const char* operation) const
{
    if (!isValid())
        GS_RAISE_INTERNAL_ERROR_DETAIL("Shader object used without a loaded program:", __LINE__,
                                       mName + " (" + operation + ")");
}

// An unknown name is only logged and the key stays unmapped. The raise comes later, when
// constantIndex() is asked for that key.
void ShaderObject::mapCompileTimeConstant(const std::string& constantName, std::int32_t key)
{
    requireValid("mapCompileTimeConstant");
    for (std::size_t k = 0; k < mConstantNames.size(); ++k) {
        if (mConstantNames[k] == constantName) {
            mConstantKeys[key] = static_cast<std::int32_t>(k);
            return;
        }
    }
    Tlog::verboseLine().markError() << "ShaderObject::mapCompileTimeConstant(): In Shader " << mName
                                    << ": Couln't find constant " << constantName << std::endl;
}

std::int32_t ShaderObject::constantIndex(std::int32_t key) const
{
    const auto found = mConstantKeys.find(key);
    if (found == mConstantKeys.end()) {
        Tlog::verboseLine() << "Error in Shader " << mName << ", constant " << key << ":" << std::endl;
        GS_RAISE_INTERNAL_ERROR_DETAIL("Unmapped compile-time constant key", __LINE__, std::to_string(key));
    }
    return found->second;
}

// Only stores the value's position in its list, not its text. The current variant is unchanged
// until bind(), so uniform setters called in between still match the program bound before.
void ShaderObject::selectCompileTimeConstant(std::int32_t key, std::int32_t valueIndex)
{
    requireValid("selectCompileTimeConstant");
    const auto index = static_cast<std::size_t>(constantIndex(key));
    if (valueIndex < 0 || static_cast<std::size_t>(valueIndex) >= mConstantValues[index].size()) {
        Tlog::verboseLine().markError() << "In shader " << mName << ", constant == " << key
                                        << ", valueIndex == " << valueIndex << std::endl;
        GS_RAISE_INTERNAL_ERROR_DETAIL("Compile-time constant value out of range", __LINE__,
                                       std::to_string(valueIndex));
    }
    mSelectedValues[index] = valueIndex;
}

// Locations are looked up per variant, because the linker may number a variable differently or
// remove it where a variant does not use it. A location of -1 is not stored, so a key can exist in
// one variant and be missing in another.
void ShaderObject::registerVariable(const std::string& name, std::int32_t key, bool attribute)
{
    requireValid(attribute ? "registerAttribute" : "registerUniform");
    for (std::int32_t v = 0; v < mNumVariants; ++v) {
        const GLuint program = mPrograms[static_cast<std::size_t>(v)];
        const GLint found =
            attribute ? glGetAttribLocation(program, name.c_str()) : glGetUniformLocation(program, name.c_str());
        if (found >= 0)
            mLocations[static_cast<std::size_t>(v)][key] = found;
    }
}

void ShaderObject::registerUniform(const std::string& name, std::int32_t key)
{
    registerVariable(name, key, false);
}

void ShaderObject::registerAttribute(const std::string& name, std::int32_t key)
{
    registerVariable(name, key, true);
}

// Combines the selected positions into a variant number with the last constant varying fastest.
// For lists of 2 and 3 values with positions 1 and 1 selected, v goes 0, then 0 * 2 + 1 = 1, then
// 1 * 3 + 1 = 4.
std::int32_t ShaderObject::selectedVariant() const
{
    std::int32_t v = 0;
    for (std::size_t k = 0; k < mConstantValues.size(); ++k)
        v = v * static_cast<std::int32_t>(mConstantValues[k].size()) + mSelectedValues[k];
    return v;
}

// Asks GL for the program in use rather than remembering it, so the test holds even after other
// code has switched programs, and a redundant glUseProgram is avoided.
void ShaderObject::bind()
{
    requireValid("bind");
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    const std::int32_t v = mNumVariants == 1 ? 0 : selectedVariant();
    const GLuint program = mPrograms[static_cast<std::size_t>(v)];
    if (static_cast<GLuint>(current) != program)
        glUseProgram(program);
    if (mNumVariants != 1)
        mCurrentVariant = v;
}

// Resets everything loadShader() checks or fills, so the same object can be loaded again; its name
// and preset draw values are kept. Attributes are disabled at once even for delayed deletion, so
// the call needs the context unless forgetGlNames() has emptied the lists first.
void ShaderObject::clear(bool delayed)
{
    disableAttributes();
    for (std::int32_t v = 0; v < kMaxVariants; ++v) {
        const auto slot = static_cast<std::size_t>(v);
        unsigned int& vertex = mVertexShaders[slot];
        unsigned int& fragment = mFragmentShaders[slot];
        unsigned int& program = mPrograms[slot];
        if (delayed) {
            if (vertex != kNoName && fragment != kNoName && program != kNoName)
                GSGlobals::instance().queueShaderProgramDeletion(vertex, fragment, program);
            else if (v < mNumVariants)
                Tlog::verboseLine().markError()
                    << "ShaderObject::clear(): Bad shader or program. Can't use for delayed deletion." << std::endl;
        } else {
            // GL only marks an attached shader for deletion and keeps it until it is detached, so
            // each shader is detached before it is deleted. Slots with kNoName are skipped, which
            // lets a partly built family be released.
            for (unsigned int* shader : {&vertex, &fragment}) {
                if (*shader == kNoName)
                    continue;
                if (program != kNoName)
                    glDetachShader(program, *shader);
                GLObjectRegistry::deleteShader(*shader);
            }
            if (program != kNoName)
                GLObjectRegistry::deleteProgram(program);
        }
        vertex = fragment = program = kNoName;
        mLocations[slot].clear();
    }
    mConstantNames.clear();
    mConstantValues.clear();
    mSelectedValues.clear();
    mEnabledAttributes.clear();
    mConstantKeys.clear();
    mNumVariants = 0;
    mCurrentVariant = 0;
}

// With the names and enabled attributes wiped first, clear(false) finds nothing to disable, detach
// or delete and only resets the bookkeeping.
void ShaderObject::forgetGlNames()
{
    mVertexShaders.fill(kNoName);
    mFragmentShaders.fill(kNoName);
    mPrograms.fill(kNoName);
    mEnabledAttributes.clear();
    clear(false);
}

// ---------------------------------------------------------------------------
// Uniforms, attributes, draws

std::int32_t ShaderObject::location(std::int32_t key, std::int32_t variant) const
{
    const auto& locations = mLocations.at(static_cast<std::size_t>(variant));
    const auto found = locations.find(key);
    if (found == locations.end() || found->second < 0) {
        Tlog::verboseLine() << "Error in Shader " << mName << ", version " << variant << ", variable " << key << ":"
                            << std::endl;
        GS_RAISE_INTERNAL_ERROR_DETAIL("Shader variable key not registered", __LINE__, std::to_string(key));
    }
    return found->second;
}

// Answers for the current variant only, so the result can change after a bind() that switches
// variants.
bool ShaderObject::hasKey(std::int32_t key) const
{
    return mLocations[static_cast<std::size_t>(mCurrentVariant)].count(key) != 0;
}

namespace {

std::string missingVariableText(std::int32_t key, const std::string& name, std::int32_t variant)
{
    return "Variable " + std::to_string(key) + " does not exist in shader " + name + ", " + std::to_string(variant) +
           "\n";
}

} // namespace

// The scalar setters go through location() and its logged error; a missing
// optional scalar therefore leaves log traces, unlike a matrix or vector.
#define ORBEX_SCALAR_UNIFORM(call)                                                                               \
    requireValid(__func__);                                                                                      \
    std::int32_t found = -1;                                                                                     \
    try {                                                                                                        \
        found = location(key, mCurrentVariant);                                                                  \
    } catch (const GSInternalException& error) {                                                                 \
        if (required)                                                                                            \
            GS_RAISE_INTERNAL_ERROR_DETAIL("Required shader variable missing:", __LINE__,                        \
                                           missingVariableText(key, mName, mCurrentVariant));                    \
        Tlog::verboseLine().markError() << error.what() << std::endl;                                            \
        return;                                                                                                  \
    }                                                                                                            \
    call

// Like the other setters, writes to the program in use, while the location comes from
// mCurrentVariant. The two agree only after bind(), with no other program bound since.
void ShaderObject::setUniformInt(std::int32_t key, std::int32_t value, bool required)
{
    ORBEX_SCALAR_UNIFORM(glUniform1i(found, value);)
}

void ShaderObject::setUniformFloat(std::int32_t key, float value, bool required)
{
    ORBEX_SCALAR_UNIFORM(glUniform1f(found, value);)
}

void ShaderObject::setUniformBool(std::int32_t key, bool value, bool required)
{
    ORBEX_SCALAR_UNIFORM(glUniform1i(found, value ? 1 : 0);)
}

#undef ORBEX_SCALAR_UNIFORM

// Tests for the key instead of catching the error from location(), so an optional matrix or vector
// that is missing is skipped without a log entry.
std::int32_t ShaderObject::arrayUniformLocation(const char* operation, std::int32_t key, bool required) const
{
    requireValid(operation);
    if (!hasKey(key)) {
        if (required)
            GS_RAISE_INTERNAL_ERROR_DETAIL("Required shader variable missing:", __LINE__,
                                           missingVariableText(key, mName, mCurrentVariant));
        return -1;
    }
    return mLocations[static_cast<std::size_t>(mCurrentVariant)].at(key);
}

void ShaderObject::setUniformMatrix(std::int32_t key, const float* values, std::int32_t dimension, bool required)
{
    const GLint at = arrayUniformLocation("setUniformMatrix", key, required);
    if (at < 0)
        return;
    // The dimension is checked only once the variable is found, so a wrong dimension passes
    // unnoticed in a variant that lacks an optional variable.
    switch (dimension) {
    case 1:
        // The key is already known to exist at this point, so passing false here hides no missing
        // variable.
        setUniformFloat(key, values[0], false);
        break;
    case 2:
        glUniformMatrix2fv(at, 1, GL_FALSE, values);
        break;
    case 3:
        glUniformMatrix3fv(at, 1, GL_FALSE, values);
        break;
    case 4:
        glUniformMatrix4fv(at, 1, GL_FALSE, values);
        break;
    default:
        GS_RAISE_INTERNAL_ERROR_DETAIL("Uniform matrix dimension outside 1 to 4:", __LINE__, std::to_string(dimension));
    }
}

void ShaderObject::setUniformVector(std::int32_t key, const float* values, std::int32_t dimension, bool required)
{
    const GLint at = arrayUniformLocation("setUniformVector", key, required);
    if (at < 0)
        return;
    switch (dimension) {
    case 1:
        setUniformFloat(key, values[0], false);
        break;
    case 2:
        glUniform2f(at, values[0], values[1]);
        break;
    case 3:
        glUniform3f(at, values[0], values[1], values[2]);
        break;
    case 4:
        glUniform4f(at, values[0], values[1], values[2], values[3]);
        break;
    default:
        GS_RAISE_INTERNAL_ERROR_DETAIL("Uniform vector dimension outside 1 to 4:", __LINE__, std::to_string(dimension));
    }
}

void ShaderObject::setAttributeArray(std::int32_t key, std::int32_t components, unsigned int type, bool normalized,
                                     std::int32_t stride, const void* pointer)
{
    requireValid("setAttributeArray");
    if (!hasKey(key))
        return;
    const GLint at = mLocations[static_cast<std::size_t>(mCurrentVariant)].at(key);
    // With no array buffer bound, GL takes the pointer as an address in client memory; otherwise
    // it would read it as a byte offset. The data must stay valid until the draw, since GL reads
    // it then.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexAttribPointer(static_cast<GLuint>(at), components, type, normalized ? GL_TRUE : GL_FALSE, stride, pointer);
    glEnableVertexAttribArray(static_cast<GLuint>(at));
    mEnabledAttributes[at] = true;
}

// A key absent from the current variant is skipped silently, so callers can offer colours or
// texture coordinates to programs that do not read them.
void ShaderObject::setAttributeBuffer(std::int32_t key, std::int32_t components, unsigned int type, bool normalized,
                                      std::int32_t stride, unsigned int buffer, std::intptr_t offset)
{
    requireValid("setAttributeBuffer");
    if (!hasKey(key))
        return;
    const GLint at = mLocations[static_cast<std::size_t>(mCurrentVariant)].at(key);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glVertexAttribPointer(static_cast<GLuint>(at), components, type, normalized ? GL_TRUE : GL_FALSE, stride,
                          reinterpret_cast<const void*>(offset));
    glEnableVertexAttribArray(static_cast<GLuint>(at));
    mEnabledAttributes[at] = true;
    // glVertexAttribPointer has already recorded the buffer for this attribute, so unbinding does
    // not affect the draw. It keeps a later client-memory pointer from being read as an offset.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// Entries are keyed by GL location, not by variable key, so attributes enabled under an earlier
// variant are switched off too. Each entry stays with a false flag, and repeated calls make no
// further GL calls for it.
void ShaderObject::disableAttributes()
{
    for (auto& [at, enabled] : mEnabledAttributes) {
        if (!enabled)
            continue;
        glDisableVertexAttribArray(static_cast<GLuint>(at));
        enabled = false;
    }
}

void ShaderObject::drawArrays(unsigned int mode, std::int32_t first, std::int32_t count)
{
    requireValid("drawArrays");
    glDrawArrays(mode, first, count);
}

// Until an owner sets the preset fields they hold kNoName, which is not a drawing mode, so GL
// reports an error instead of drawing.
void ShaderObject::drawPresetArrays()
{
    requireValid("drawPresetArrays");
    glDrawArrays(mPresetMode, mPresetFirst, mPresetCount);
}

// While an element buffer is bound, the last argument is a byte offset into it, so a null pointer
// means its start.
void ShaderObject::drawElements(unsigned int mode, std::int32_t count, unsigned int indexType, const void* indices)
{
    requireValid("drawElements");
    glDrawElements(mode, count, indexType, indices);
}

// The bind comes before the uniforms because the selection may switch programs, and they must
// reach the new one. For near 0.1 and far 10 the second value is ln(100), about 4.605. Both
// distances must be positive for the logarithm to be finite. When off, neither distance is used.
void ShaderObject::setLogDepth(float nearDistance, float farDistance, bool on)
{
    selectCompileTimeConstant(kConstantLogDepth, on ? 1 : 0);
    bind();
    if (!on)
        return;
    setUniformFloat(kUniformLogDepthNear, nearDistance, false);
    setUniformFloat(kUniformLogDepthLnFarOverNear, std::log(farDistance / nearDistance), false);
}
