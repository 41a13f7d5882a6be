/*
 * Reads a Qt translation file into a flat list of messages and turns their English texts into
 * longer, accented variants that a translator serves to the application. ReadCatalogue walks the
 * XML once and carries the current context and message from element to element, so it relies on
 * name, source and translation coming in that order. PseudoTranslator runs PseudoText over the
 * whole list when it is built, and a lookup is then a plain map search.
 */
#include "catalogue.h"

#include <QFile>
#include <QXmlStreamReader>
#include <cmath>

namespace translations_test {
namespace {

// A text's characters; a <byte value="xd"/> element stands for one control character.
QString ReadText(QXmlStreamReader& reader) {
  QString text;
  // Expects the reader on the text's start tag and stops at the first end tag that is not a
  // byte's.
  while (reader.readNext() != QXmlStreamReader::EndElement || reader.name() == u"byte") {
    if (reader.hasError() || reader.atEnd()) return text;
    if (reader.isCharacters()) text += reader.text();
    if (reader.isStartElement() && reader.name() == u"byte") {
      bool ok = false;
      // The leading x is dropped and the rest read as hex: "xd" gives 13, a carriage return. A
      // value that does not parse adds nothing.
      const uint code = reader.attributes().value(QStringLiteral("value")).mid(1).toUInt(&ok, 16);
      if (ok) text += QChar(static_cast<char16_t>(code));
    }
  }
  return text;
}

QChar Accented(QChar letter) {
  static const QString kPlain = QStringLiteral("aeiouyAEIOUYcnsz");
  static const QString kAccented = QStringLiteral("áéíóúýÁÉÍÓÚÝçñšž");
  const qsizetype at = kPlain.indexOf(letter);
  return at < 0 ? letter : kAccented[at];
}

}  // namespace

std::vector<Message> ReadCatalogue(const QString& path, QString& error) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    error = path + QStringLiteral(": ") + file.errorString();
    return {};
  }
  std::vector<Message> messages;
  QXmlStreamReader reader(&file);
  QString context;
  Message message;
  while (!reader.atEnd()) {
    reader.readNext();
    if (!reader.isStartElement()) continue;
    if (reader.name() == u"name") {
      context = reader.readElementText();
    } else if (reader.name() == u"message") {
      message = Message{context, {}, {}, false};
    } else if (reader.name() == u"source") {
      message.source = ReadText(reader);
    } else if (reader.name() == u"translation") {
      message.finished = !reader.attributes().hasAttribute(QStringLiteral("type"));
      message.translation = ReadText(reader);
      // Messages are stored only here, so one without a translation element is left out.
      messages.push_back(message);
    }
  }
  // A parse error discards the messages read so far, including a text that ReadText returned half
  // read.
  if (reader.hasError()) {
    error = path + QStringLiteral(": ") + reader.errorString();
    return {};
  }
  return messages;
}

QString GermanCatalogue() {
  return QStringLiteral(CAPTOOLS_SOURCE_DIR "/resources/translations/captools_de.ts");
}

QString PseudoText(const QString& english) {
  QString text;
  QString letters;
  for (qsizetype i = 0; i < english.size(); ++i) {
    const QChar c = english[i];
    const bool placeholder =
        c == QLatin1Char('%') && i + 1 < english.size() && english[i + 1].isDigit();
    if (placeholder) {
      text += c;
      text += english[++i];
      continue;
    }
    text += Accented(c);
    if (c.isLetter()) letters += Accented(c);
  }
  if (letters.isEmpty()) letters = QStringLiteral("xx");
  // "Cu&t" has 4 characters, so ceil(1.6) = 2 are added from the letters "Cút", in lower case:
  // "Cú&tcú". Padding at the end leaves the positions before it unchanged.
  const auto extra = static_cast<qsizetype>(std::ceil(0.4 * static_cast<double>(english.size())));
  for (qsizetype i = 0; i < extra; ++i) text += letters[i % letters.size()].toLower();
  return text;
}

PseudoTranslator::PseudoTranslator(const std::vector<Message>& catalogue) {
  for (const Message& message : catalogue) {
    texts_[{message.context, message.source}] = PseudoText(message.source);
  }
}

QString PseudoTranslator::translate(const char* context, const char* source,
                                    const char* /*disambiguation*/, int /*n*/) const {
  const auto found = texts_.find({QString::fromUtf8(context), QString::fromUtf8(source)});
  // A null string tells Qt that this translator has no text, so the lookup falls through to the
  // source text.
  return found == texts_.end() ? QString() : found->second;
}

}  // namespace translations_test
