/*
 * Turns model objects into images that a text document can show, and such images back into model
 * objects. On the way in, a picture is decoded or replaced by a crossed frame, another object
 * becomes a labelled tag, and the result is registered in the document under a name made from the
 * object's address. The format carries the object as well, so the way back can return it without
 * encoding anything. An image that carries none is looked up by name among the document's
 * resources and encoded as PNG.
 */
#include "editor/gui/RichTextObjects.h"

#include <QBuffer>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QPixmap>
#include <QTextDocument>
#include <QUrl>
#include <algorithm>
#include <cmath>

namespace nv::editor {
namespace {

constexpr double kTwipsPerPixel = 15;  // at 96 pixels per inch
constexpr int kMaxPlaceholderSide = 2000;
constexpr int kMarkerHeight = 14;

// The address in hex tells live objects apart, and showing one object twice in a document gives
// the same resource name both times. An object at 0x7f10 becomes "nvobject:7f10".
QString ResourceName(const rtf::TObject* object) {
  return QStringLiteral("nvobject:%1").arg(reinterpret_cast<quintptr>(object), 0, 16);
}

// A grey frame of the picture's size for pictures the pane cannot show.
QImage PicturePlaceholder(int width, int height) {
  // The clamp gives a zero or negative size a drawable image and bounds the memory a huge one
  // takes. A 5000 by 3 picture gets a 2000 by 8 image, which the format's own 5000 by 3 then
  // stretches.
  QImage image(std::clamp(width, 8, kMaxPlaceholderSide),
               std::clamp(height, 8, kMaxPlaceholderSide), QImage::Format_ARGB32_Premultiplied);
  image.fill(QColor(235, 235, 235));
  QPainter painter(&image);
  painter.setPen(QPen(QColor(150, 150, 150), 1, Qt::DashLine));
  // A one-pixel pen draws the right and bottom edges just outside the rectangle, so it is shrunk
  // by one to keep them in the image.
  painter.drawRect(image.rect().adjusted(0, 0, -1, -1));
  painter.drawLine(image.rect().topLeft(), image.rect().bottomRight());
  painter.drawLine(image.rect().bottomLeft(), image.rect().topRight());
  return image;
}

// What a kept object's marker says.
QString MarkerLabel(const std::string& kind) {
  if (kind == "footnote") return QStringLiteral("footnote");
  if (kind == "annotation" || kind.starts_with("atn")) return QStringLiteral("comment");
  if (kind.starts_with("header")) return QStringLiteral("header");
  if (kind.starts_with("footer")) return QStringLiteral("footer");
  if (kind == "shp" || kind == "shpgrp" || kind == "do") return QStringLiteral("shape");
  if (kind == "object") return QStringLiteral("object");
  if (kind == "field") return QStringLiteral("field");
  if (kind.starts_with("bkmk")) return QStringLiteral("bookmark");
  // Characters filled in where the page is shown or printed.
  if (kind == "chftn") return QStringLiteral("note mark");
  if (kind == "chatn") return QStringLiteral("comment mark");
  if (kind == "chpgn") return QStringLiteral("page number");
  if (kind == "chdate" || kind == "chdpl" || kind == "chdpa") return QStringLiteral("date");
  if (kind == "chtime") return QStringLiteral("time");
  if (kind == "sectnum") return QStringLiteral("section number");
  return QString::fromStdString(kind);
}

// A small rounded tag naming what is kept at this place.
QImage Marker(const QString& label) {
  QFont font;
  font.setPixelSize(kMarkerHeight - 4);
  const int width = QFontMetrics(font).horizontalAdvance(label) + 8;
  QImage image(width, kMarkerHeight, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QColor(120, 120, 160));
  painter.setBrush(QColor(225, 228, 245));
  // The half-pixel inset centres the one-pixel outline on pixels, so that antialiasing neither
  // blurs nor cuts it.
  painter.drawRoundedRect(QRectF(image.rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
  painter.setFont(font);
  painter.setPen(QColor(60, 60, 110));
  painter.drawText(image.rect(), Qt::AlignCenter, label);
  return image;
}

double Pixels(int twips) { return twips / kTwipsPerPixel; }

}  // namespace

QTextImageFormat ObjectImageFormat(QTextDocument& doc, const TObjectRef& object) {
  QTextImageFormat format;
  const QString name = ResourceName(object.get());
  QImage image;
  if (const auto& picture = object->picture) {
    if (picture->format != rtf::TPictureFormat::Other) {
      // Bytes that cannot be decoded leave the image null, which leads to the placeholder below.
      image = QImage::fromData(reinterpret_cast<const uchar*>(picture->data.data()),
                               static_cast<int>(picture->data.size()));
    }
    const int width = static_cast<int>(std::lround(Pixels(picture->ShownWidth())));
    const int height = static_cast<int>(std::lround(Pixels(picture->ShownHeight())));
    if (image.isNull()) image = PicturePlaceholder(width, height);
    // Without a positive width and height the format gets no size, and the image is shown at its
    // own.
    if (width > 0 && height > 0) {
      format.setWidth(width);
      format.setHeight(height);
    }
  } else {
    image = Marker(MarkerLabel(object->kind));
  }
  doc.addResource(QTextDocument::ImageResource, QUrl(name), image);
  format.setName(name);
  // The shared reference keeps the object alive as long as a format holds it.
  format.setProperty(kObjectProperty, QVariant::fromValue(object));
  return format;
}

TObjectRef ObjectOfImage(const QTextDocument& doc, const QTextImageFormat& image) {
  if (image.hasProperty(kObjectProperty)) {
    if (auto object = image.property(kObjectProperty).value<TObjectRef>()) return object;
  }
  const QVariant resource = doc.resource(QTextDocument::ImageResource, QUrl(image.name()));
  QImage picture;
  // A resource may be held as an image, a pixmap or still encoded bytes, so the forms are tried in
  // turn until one gives a picture.
  if (resource.canConvert<QImage>()) picture = resource.value<QImage>();
  if (picture.isNull() && resource.canConvert<QPixmap>())
    picture = resource.value<QPixmap>().toImage();
  if (picture.isNull() && resource.typeId() == QMetaType::QByteArray)
    picture = QImage::fromData(resource.toByteArray());
  if (picture.isNull()) return nullptr;
  return PngPicture(picture, image.width() > 0 ? image.width() : picture.width(),
                    image.height() > 0 ? image.height() : picture.height());
}

TObjectRef PngPicture(const QImage& picture, double width, double height) {
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, "PNG");
  rtf::TPicture model{.format = rtf::TPictureFormat::Png,
                      .data = std::string(png.constData(), static_cast<size_t>(png.size())),
                      .pixelWidth = picture.width(),
                      .pixelHeight = picture.height()};
  // The pixel size keeps the real resolution while the goal size holds the shown one in twips: a
  // picture 200 pixels wide shown at 100 gets pixelWidth 200 and goalWidth 1500.
  model.goalWidth = static_cast<int>(std::lround(width * kTwipsPerPixel));
  model.goalHeight = static_cast<int>(std::lround(height * kTwipsPerPixel));
  return std::make_shared<const rtf::TObject>(
      rtf::TObject{.kind = "pict", .picture = std::move(model)});
}

}  // namespace nv::editor
