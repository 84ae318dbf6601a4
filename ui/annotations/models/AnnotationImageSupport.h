#pragma once

// What the photo and hi-res shot image providers share: where the root item
// is found, the placeholder they serve for an image they cannot give, the
// transparency of the program's key colour, and the requested-size rule.

#include <QImage>
#include <QSize>

#include <functional>

class HvApiItem;

namespace annotation_images {

// The program's holder of QML-made objects; tests install their own.
void setRootItemProvider(std::function<HvApiItem*()> provider);
HvApiItem* rootItem();

// A 1 x 1 RGB image, built once; reported through `size` when given. Never
// scaled: views tell it from a real picture by its size.
QImage placeholder(QSize* size = nullptr);

// Converted to RGBA8888; pixels within a squared RGB distance below 100 of
// the key colour (245, 59, 229) get alpha 0 and keep their colour.
QImage withKeyColourTransparent(const QImage& image);

// The requested size when both sides are at least 1, else the image's own;
// reported through `size` when given. Scaled fast (aspect ignored) only when
// the sizes differ.
QImage toRequestedSize(const QImage& image, const QSize& requestedSize, QSize* size);

} // namespace annotation_images
