/*
 * Fills and empties the photo record and gives each newly constructed annotation a random
 * identifier.
 */
#include "ui/annotations/SceneAnnotation.h"

#include <algorithm>

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid.hpp>

void AnnotationFieldPhoto::setPhoto(const std::uint8_t* data, std::int32_t pictureWidth, std::int32_t pictureHeight,
                                    std::uint32_t byteCount, const std::vector<std::uint8_t>* thumbnailBytes,
                                    const std::string& source, const std::string& pictureFormat)
{
    // Null data stores nothing, whatever byteCount says. The size is then taken from the stored
    // bytes, so hasPhoto() agrees with them.
    bytes.assign(data, data == nullptr ? data : data + byteCount);
    size = static_cast<std::uint32_t>(bytes.size());
    width = pictureWidth;
    height = pictureHeight;
    thumbnail = thumbnailBytes != nullptr ? *thumbnailBytes : std::vector<std::uint8_t>{};
    sourceName = source;
    format = pictureFormat;
}

void AnnotationFieldPhoto::clear()
{
    *this = AnnotationFieldPhoto{};
}

SceneAnnotation::SceneAnnotation(const TooN::Vector<3, double>& position) : mPosition(position)
{
    const boost::uuids::uuid uuid = boost::uuids::random_generator()();
    // A UUID has 16 bytes, exactly the length of mIdentifier.
    std::copy(uuid.begin(), uuid.end(), mIdentifier.begin());
}
