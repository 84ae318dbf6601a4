#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// A family of linked GLSL programs made from one vertex and one fragment
// source: one program (variant) per combination of the compile-time constants
// the sources declare in "//CC <name> <value>..." lines, up to 128 variants,
// all compiled and linked at load. Owners pick constant values and bind
// before each draw, so switching variants costs one glUseProgram at most.
//
// Uniforms, attributes and constants are addressed by small integer keys that
// mean the same role in every program (see the standard keys below). The
// object has no lock: it belongs to the thread whose context created it (or
// one sharing that context's objects).
class ShaderObject {
public:
    static constexpr int kMaxVariants = 128;
    static constexpr unsigned int kNoName = 0xdeadbeef;

    // Standard keys registered by every load.
    enum StandardKey : std::int32_t {
        kAttribVertex = 4,
        kAttribColor = 6,
        kConstantLogDepth = 7,
        kAttribTexCoord = 8,
        kUniformPose = 16,
        kUniformProjection = 17,
        kUniformModelView = 18,
        kUniformScreenTransform = 19,
        kUniformUseVertexColor = 22,
        kUniformColor = 23,
        kUniformLogDepthNear = 56,
        kUniformLogDepthLnFarOverNear = 57,
    };

    using ConstantMap = std::map<std::string, std::vector<std::string>>;

    explicit ShaderObject(std::string name);
    ShaderObject(const std::string& vertexSource, const std::string& fragmentSource, std::string name);
    ~ShaderObject();
    ShaderObject(const ShaderObject&) = delete;
    ShaderObject& operator=(const ShaderObject&) = delete;

    // Builds every variant. Raises an internal error on a loaded object, on
    // more than 128 variants (before compiling anything), and on a compile
    // or link failure, after which the object is empty again.
    void loadShader(const std::string& vertexSource, const std::string& fragmentSource);

    void mapCompileTimeConstant(const std::string& constantName, std::int32_t key);
    std::int32_t constantIndex(std::int32_t key) const;
    // Takes effect at the next bind.
    void selectCompileTimeConstant(std::int32_t key, std::int32_t valueIndex);
    void registerUniform(const std::string& name, std::int32_t key);
    void registerAttribute(const std::string& name, std::int32_t key);
    void bind();
    bool isValid() const;
    // Releases every GL object and forgets variants, keys and constants.
    // Delayed: the names go to the engine state's deferred deletion instead.
    void clear(bool delayed);
    // Forgets every GL name without a GL call, for an object whose context is
    // gone or not current: deleting the names here could hit another
    // context's objects of the same numbers.
    void forgetGlNames();

    // Splits one source: appends its body, sets the version line when it has
    // a "#version" line (the last one counts) and adds or replaces constants.
    static void parseShaderSource(const std::string& source, ConstantMap& constants, std::string& body,
                                  std::string& versionLine);
    // The value texts of every variant, in variant order (last constant fastest).
    std::vector<std::vector<std::string>> enumerateValueCombinations() const;
    // The "#define" lines of a variant, constants in byte order of their names.
    std::string variantPrefix(std::int32_t variant) const;

    // Uniforms, attributes and draws on the current variant.
    std::int32_t location(std::int32_t key, std::int32_t variant) const;
    bool hasKey(std::int32_t key) const;
    void setUniformInt(std::int32_t key, std::int32_t value, bool required);
    void setUniformFloat(std::int32_t key, float value, bool required);
    void setUniformBool(std::int32_t key, bool value, bool required);
    // Column-major values; dimension 1 sets a float from the first value.
    void setUniformMatrix(std::int32_t key, const float* values, std::int32_t dimension, bool required);
    void setUniformVector(std::int32_t key, const float* values, std::int32_t dimension, bool required);
    void setAttributeArray(std::int32_t key, std::int32_t components, unsigned int type, bool normalized,
                           std::int32_t stride, const void* pointer);
    void setAttributeBuffer(std::int32_t key, std::int32_t components, unsigned int type, bool normalized,
                            std::int32_t stride, unsigned int buffer, std::intptr_t offset);
    void disableAttributes();
    void drawArrays(unsigned int mode, std::int32_t first, std::int32_t count);
    void drawPresetArrays();
    void drawElements(unsigned int mode, std::int32_t count, unsigned int indexType, const void* indices);
    // Selects the log-depth constant (key 7) and binds; when on, sets near and
    // ln(far / near).
    void setLogDepth(float nearDistance, float farDistance, bool on);

    const std::string& name() const { return mName; }
    std::int32_t numVariants() const { return mNumVariants; }
    std::int32_t currentVariant() const { return mCurrentVariant; }
    unsigned int program(std::int32_t variant) const { return mPrograms.at(static_cast<std::size_t>(variant)); }
    const std::vector<std::string>& constantNames() const { return mConstantNames; }

    // The preset draw, written by owners just before drawPresetArrays.
    std::int32_t mPresetFirst = static_cast<std::int32_t>(kNoName);
    std::int32_t mPresetCount = static_cast<std::int32_t>(kNoName);
    unsigned int mPresetMode = kNoName;

private:
    void requireValid(const char* operation) const;
    // The current variant's location of a matrix or vector variable; -1 when
    // an optional one is missing (a required one raises).
    std::int32_t arrayUniformLocation(const char* operation, std::int32_t key, bool required) const;
    void registerVariable(const std::string& name, std::int32_t key, bool attribute);
    std::int32_t selectedVariant() const;
    void buildVariant(std::int32_t variant, const std::string& vertexText, const std::string& fragmentText);
    [[noreturn]] void failLink(std::int32_t variant, const std::string& label);
    void registerStandardKeys();

    std::int32_t mNumVariants = 0;
    std::int32_t mCurrentVariant = 0;
    std::array<std::map<std::int32_t, std::int32_t>, kMaxVariants> mLocations;
    std::map<std::int32_t, bool> mEnabledAttributes;
    std::map<std::int32_t, std::int32_t> mConstantKeys;
    std::string mName;
    std::vector<std::string> mConstantNames;
    std::vector<std::vector<std::string>> mConstantValues;
    std::vector<std::int32_t> mSelectedValues;
    std::array<unsigned int, kMaxVariants> mVertexShaders;
    std::array<unsigned int, kMaxVariants> mFragmentShaders;
    std::array<unsigned int, kMaxVariants> mPrograms;
};
