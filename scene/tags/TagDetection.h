#pragma once

#include <array>
#include <vector>

#include <TooN/TooN.h>

#include "imaging/Image.h"
#include "imaging/SubImage.h"
#include "scene/tags/TagObservation.h"

// AprilTags (36h11) in stored key-frame images: detection in an 8-bit image,
// and placement in 3D by a plane fitted to the depth around each tag centre.

// Clears `observations` and appends one record per good detection in the
// detector's order: id, image size, corners and centre (third value 0).
void detectTagsInImage(const CVD::SubImage<unsigned char>& image, std::vector<TagObservation>& observations);

struct LocalisedTag {
    int id = -1;
    std::array<TooN::Vector<3, float>, 5> points{TooN::Zeros, TooN::Zeros, TooN::Zeros, TooN::Zeros,
                                                 TooN::Zeros};  // corners 0..3, then the centre
    bool localised = false;
};

// Exactly one record per observation, in order; a tag that cannot be placed
// gets zero points and localised false. unprojection: the depth camera's
// normalised ray (u, v) per pixel.
void localiseTagsByPlaneFit(const CVD::SubImage<unsigned short>& depth,
                            const CVD::SubImage<TooN::Vector<2, float>>& unprojection,
                            const std::vector<TagObservation>& observations, float minFacing, bool robust,
                            std::vector<LocalisedTag>& tags);
