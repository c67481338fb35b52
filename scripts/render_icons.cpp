// Renders the program's icons as 24 × 24 PNGs (black glyph, transparent ground)
// from the Material Design icon font that Debian packages. The program tints them
// when it loads them, so one black file serves every colour.
//
// Usage: render_icons <font.ttf> <_variables.scss> <output folder>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTextStream>

#include <cstdio>

namespace {

// File names the screens ask for, each with the font's glyph that draws it.
struct Icon {
  const char* file;
  const char* glyph;
};

const Icon kIcons[] = {
    {"description_24dp_1F1F1F", "description"},
    {"shopping_bag_24dp_1F1F1F", "shopping_bag"},
    {"settings_24dp_1F1F1F", "settings"},
    {"table_restaurant_24dp_1F1F1F", "table_restaurant"},
    {"add_24dp_1F1F1F", "add"},
    {"add_24dp_1F1F1F_FILL0_wght400_GRAD0_opsz24", "add"},
    {"remove_24dp_1F1F1F_FILL0_wght400_GRAD0_opsz24", "remove"},
    {"delete_24dp_1F1F1F", "delete"},
    {"delete_24dp_1F1F1F_FILL0_wght400_GRAD0_opsz24", "delete_outline"},
    {"login_24dp_1F1F1F", "login"},
    {"logout_24dp_1F1F1F", "logout"},
    {"pending_actions_24dp_1F1F1F_FILL0_wght400_GRAD0_opsz24", "pending_actions"},
    {"arrow_back_ios_new_24dp_1F1F1F_FILL0_wght400_GRAD0_opsz24", "arrow_back_ios_new"},
    {"arrow_forward_ios_24dp_1F1F1F_FILL0_wght400_GRAD0_opsz24", "arrow_forward_ios"},
    {"refresh_24dp_1F1F1F", "refresh"},
    {"edit_24dp_1F1F1F_FILL0_wght400_GRAD0_opsz24", "edit"},
    {"person_outline_24dp_1F1F1F", "person_outline"},
    {"percent_discount_24dp_1F1F1F_FILL0_wght400_GRAD0_opsz24", "discount"},
    {"card_giftcard_24dp_1F1F1F", "card_giftcard"},
    {"close_24dp_1F1F1F_FILL0_wght400_GRAD0_opsz24", "close"},
    {"keyboard_arrow_down_24dp_1F1F1F_FILL0_wght400_GRAD0_opsz24", "keyboard_arrow_down"},
    {"keyboard_arrow_up_24dp_1F1F1F_FILL0_wght400_GRAD0_opsz24", "keyboard_arrow_up"},
    {"hide_24dp_1F1F1F_FILL0_wght400_GRAD0_opsz24", "visibility_off"},
    {"more_vert_24dp_1F1F1F", "more_vert"},
    {"chevron_left_24dp_1F1F1F", "chevron_left"},
    {"chevron_right_24dp_1F1F1F", "chevron_right"},
    {"search_24dp_1F1F1F", "search"},
};

// "name": hex, lines of the package's SCSS map.
QHash<QString, char32_t> ReadCodepoints(const QString& path) {
  QHash<QString, char32_t> result;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return result;
  const QRegularExpression line(QStringLiteral("\"([a-z0-9_]+)\"\\s*:\\s*([0-9a-fA-F]+)"));
  QTextStream in(&file);
  while (!in.atEnd()) {
    const auto match = line.match(in.readLine());
    if (match.hasMatch()) result.insert(match.captured(1), match.captured(2).toUInt(nullptr, 16));
  }
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (argc != 4) {
    std::fprintf(stderr, "usage: render_icons <font.ttf> <_variables.scss> <output folder>\n");
    return 2;
  }
  const int fontId = QFontDatabase::addApplicationFont(QString::fromLocal8Bit(argv[1]));
  if (fontId < 0) {
    std::fprintf(stderr, "cannot load font %s\n", argv[1]);
    return 1;
  }
  const QString family = QFontDatabase::applicationFontFamilies(fontId).value(0);
  const QHash<QString, char32_t> codepoints = ReadCodepoints(QString::fromLocal8Bit(argv[2]));
  const QDir out(QString::fromLocal8Bit(argv[3]));
  QDir().mkpath(out.absolutePath());

  QFont font(family);
  font.setPixelSize(24);
  font.setStyleStrategy(QFont::PreferAntialias);
  int failures = 0;
  for (const Icon& icon : kIcons) {
    const auto cp = codepoints.constFind(QString::fromLatin1(icon.glyph));
    if (cp == codepoints.constEnd()) {
      std::fprintf(stderr, "no glyph %s\n", icon.glyph);
      ++failures;
      continue;
    }
    QImage image(24, 24, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
      QPainter painter(&image);
      painter.setRenderHint(QPainter::TextAntialiasing);
      painter.setFont(font);
      painter.setPen(Qt::black);
      const char32_t code = *cp;
      // The font draws each icon on a 24-unit grid whose top is the ascent above
      // the baseline: a whole-pixel baseline keeps the icons' edges sharp.
      const QFontMetrics metrics(font);
      painter.drawText(QPoint(0, metrics.ascent()), QString::fromUcs4(&code, 1));
    }
    const QString path = out.filePath(QString::fromLatin1(icon.file) + QStringLiteral(".png"));
    if (!image.save(path, "PNG")) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
      ++failures;
    }
  }
  return failures == 0 ? 0 : 1;
}
