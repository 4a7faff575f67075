// Pictures and kept objects of a page as images of the pane's QTextDocument. Each image format
// carries the model's object it shows, so that the page is written back as it was read; an
// image without one (pasted or dropped) becomes a PNG picture.
#pragma once

#include <QTextFormat>
#include <memory>

#include "editor/rtf/RichText.h"

class QImage;
class QTextDocument;

namespace nv::editor {

using TObjectRef = std::shared_ptr<const rtf::TObject>;

// Char-format property (TObjectRef): the model object an image shows.
inline constexpr int kObjectProperty = QTextFormat::UserProperty + 0x4e20;

// The image format that shows `object` in `doc`: the picture at its shown size, or, for a
// picture the pane cannot decode and for every other object, a placeholder (the picture's
// size, or a small marker naming what is kept). Adds the image to the document's resources.
QTextImageFormat ObjectImageFormat(QTextDocument& doc, const TObjectRef& object);

// The object that `image` stands for: the one it was filled from, or a PNG picture of the
// document's image of that name at the size shown; none when the document has no such image.
TObjectRef ObjectOfImage(const QTextDocument& doc, const QTextImageFormat& image);

// A PNG picture of `picture`, shown at `width` by `height` pixels (at 96 dpi).
TObjectRef PngPicture(const QImage& picture, double width, double height);

}  // namespace nv::editor

Q_DECLARE_METATYPE(nv::editor::TObjectRef)
