#pragma once

#include <cstddef>

#include "imaging/PixelTypes.h"

// Converts a row of 16-bit colour pixels to 8-bit grey: the luminance with
// the weights 19595/65536, 38470/65536 and 7471/65536 (red, green, blue; alpha
// ignored), scaled by 255 / 32767 (signed) or 255 / 65535 (unsigned), in double
// precision, truncated towards zero and clamped to 0 ... 255 (a negative signed
// channel gives 0, never a wrapped-around bright value). Writes `count` bytes.
void convertRowToGrey(const CVD::Rgb<short>* source, unsigned char* destination, std::size_t count);
void convertRowToGrey(const CVD::Rgb<unsigned short>* source, unsigned char* destination, std::size_t count);
void convertRowToGrey(const CVD::Rgba<short>* source, unsigned char* destination, std::size_t count);
void convertRowToGrey(const CVD::Rgba<unsigned short>* source, unsigned char* destination, std::size_t count);
