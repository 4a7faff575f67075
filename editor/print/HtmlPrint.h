// HTML exports laid out on paper: printed on a printer or written as PDF, by the window and
// by nvd alike.
#pragma once

#include <QByteArray>
#include <QString>

class QPagedPaintDevice;

namespace nv {

// Lays out `html` on the pages of `device` (a printer or a PDF writer) at its page layout.
void PrintHtml(const QString& html, QPagedPaintDevice& device);

// `html` as the bytes of a PDF file titled `title`: A4, or Letter where the locale measures
// in inches. Needs a QGuiApplication (nvd runs one on the offscreen platform).
QByteArray HtmlToPdf(const QString& html, const QString& title);

}  // namespace nv
