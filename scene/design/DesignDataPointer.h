#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include <boost/property_tree/ptree.hpp>

// Field names of the design data pointer's properties.
namespace designPointerKeys {
extern const std::string appName;      // "AppName"
extern const std::string serviceUrl;   // "ServiceUrl"
extern const std::string userName;     // "UserName"
extern const std::string projectId;    // "ProjectId"
extern const std::string projectName;  // "ProjectName"
extern const std::string modelId;      // "ModelId"
extern const std::string modelName;    // "ModelName"
extern const std::string modelVersion; // "ModelVersion"
extern const std::string localFile;    // "LocalFile"
} // namespace designPointerKeys

// Names the design a scan is compared with: a type and a property tree. The
// scan file and both design cache files start with its stream form.
struct DesignDataPointer {
    enum Type : std::uint8_t { kNoDesign = 0, kLocalDesignStream = 1, kServiceModel = 2, kLocalObj = 3 };

    boost::property_tree::ptree properties;
    std::uint8_t type = kNoDesign;

    // Type 0 and an empty tree.
    void clear();
    // The type byte, the text length (int32) and the tree as XML (no text for type 0).
    void write(std::ostream& out) const;
    // Reads the stream form. Any failure leaves type 0 and an empty tree and is
    // not passed on; the stream may then be anywhere past where it started.
    void read(std::istream& in);
    // Equal trees: the same keys in the same order, with equal values. The
    // type is not compared.
    bool matches(const DesignDataPointer& other) const { return properties == other.properties; }
};
