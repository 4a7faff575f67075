/*
 * Lays HTML out through a QTextDocument onto whatever paged device it is given; the PDF path
 * points a QPdfWriter at a memory buffer and uses that same layout.
 */
#include "editor/print/HtmlPrint.h"

#include <QBuffer>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>

namespace nv {

void PrintHtml(const QString& html, QPagedPaintDevice& device) {
  QTextDocument document;
  document.setHtml(html);
  document.print(&device);
}

QByteArray HtmlToPdf(const QString& html, const QString& title) {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  {
    // The inner block ends the writer's life before the buffer it writes into is read.
    QPdfWriter writer(&buffer);
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("Norvane"));
    const bool inches = QLocale().measurementSystem() == QLocale::ImperialUSSystem;
    writer.setPageLayout(QPageLayout(QPageSize(inches ? QPageSize::Letter : QPageSize::A4),
                                     QPageLayout::Portrait, QMarginsF(15, 15, 15, 15),
                                     QPageLayout::Millimeter));
    PrintHtml(html, writer);
  }
  return buffer.data();
}

}  // namespace nv
