// The lyric faces measured as they draw: character edges and the character under a pointer with the real
// fonts, and, for Chinese and for accents written as combining marks, each edge standing exactly where
// the painted glyph begins.
#include "sheet/LyricFonts.h"
#include "text/Text.h"

#include <QImage>
#include <QPainter>
#include <QTextLayout>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace {

using fv::LyricFonts;
using fv::LyricType::character;
using fv::LyricType::edges;

constexpr double kSize = 24;
constexpr double kScale = 2;
constexpr double kMargin = 10;

TEST(LyricFonts, EdgesRiseOnePerCharacter) {
    const LyricFonts fonts;
    const std::vector<double> empty = edges("", kSize, fonts);
    ASSERT_EQ(empty.size(), 2u);
    EXPECT_EQ(empty[0], 0);
    EXPECT_GT(empty[1], 0); // one space
    const std::vector<double> ab = edges("ab", kSize, fonts);
    ASSERT_EQ(ab.size(), 3u);
    EXPECT_EQ(ab[0], 0);
    EXPECT_LT(ab[0], ab[1]);
    EXPECT_LT(ab[1], ab[2]);
    // Spaces are measured as the no-break spaces the cell draws, and they have width.
    const std::vector<double> spaced = edges("a  b", kSize, fonts);
    ASSERT_EQ(spaced.size(), 5u);
    EXPECT_GT(spaced[3] - spaced[1], 0.3 * kSize);
    // Characters, not code points or UTF-16 units: an accent on its letter, a flag, a surrogate pair.
    EXPECT_EQ(edges("e\u0301", kSize, fonts).size(), 2u);
    EXPECT_EQ(edges("\U0001F1EF\U0001F1F5x", kSize, fonts).size(), 3u);
    EXPECT_EQ(edges("\U00020000\u6625", kSize, fonts).size(), 3u);
    // Bold chord names take their width in the chord face, larger for a longer name.
    EXPECT_GT(fonts.chordTextWidth("C\u266Fm7", kSize), fonts.chordTextWidth("C", kSize));
}

TEST(LyricFonts, PointerLandsOnAVisibleCharacter) {
    const LyricFonts fonts;
    EXPECT_EQ(character(0, "", kSize, fonts), std::nullopt);
    EXPECT_EQ(character(10, "   ", kSize, fonts), std::nullopt);
    EXPECT_EQ(character(-5, "  ab", kSize, fonts), 2);
    const std::vector<double> x = edges("a b", kSize, fonts);
    EXPECT_EQ(character((x[1] + x[2]) / 2, "a b", kSize, fonts), 2);
    EXPECT_EQ(character(edges("ab ", kSize, fonts).back() + 30, "ab ", kSize, fonts), 1);
    // Every character's own middle lands on it.
    const std::string line = "Hello wörld 春夏 cafe\u0301";
    const std::vector<double> e = edges(line, kSize, fonts);
    const fv::text::Chars chars = fv::text::characters(line);
    for (std::size_t i = 0; i < chars.size(); ++i) {
        if (fv::text::isWhiteSpace(chars[i])) continue;
        EXPECT_EQ(character((e[i] + e[i + 1]) / 2, line, kSize, fonts), int(i)) << chars[i];
    }
}

// `text` drawn as a cell draws it, black on clear, `at` points in, on a picture of `size` points at kScale.
QImage paint(const std::string& text, double at, QSizeF size) {
    const QString shown = QString::fromStdString(fv::LyricType::measured(text));
    const auto laid = LyricFonts::layout(shown, kSize);
    QImage image((size * kScale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(kScale);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setPen(Qt::black);
    laid->draw(&p, QPointF(at, 0));
    return image;
}

// Each character painted alone at its edge must fall on the ink of the whole line: a glyph standing a
// pixel off leaves much of its ink on bare ground.
void expectEdgesOnGlyphs(const std::string& line, double shift = 0) {
    const LyricFonts fonts;
    const std::vector<double> e = edges(line, kSize, fonts);
    const fv::text::Chars chars = fv::text::characters(line);
    ASSERT_EQ(e.size(), chars.size() + 1);
    const auto laid = LyricFonts::layout(QString::fromStdString(line), kSize);
    const QSizeF size(e.back() + 2 * kMargin, laid->lineAt(0).height());
    const QImage whole = paint(line, kMargin, size);
    for (std::size_t i = 0; i < chars.size(); ++i) {
        if (fv::text::isWhiteSpace(chars[i])) continue;
        SCOPED_TRACE(chars[i]);
        const QImage alone = paint(chars[i], kMargin + e[i] + shift, size);
        int ink = 0, covered = 0;
        for (int y = 0; y < alone.height(); ++y)
            for (int x = 0; x < alone.width(); ++x)
                if (qAlpha(alone.pixel(x, y)) > 160) {
                    ++ink;
                    covered += qAlpha(whole.pixel(x, y)) > 96;
                }
        ASSERT_GT(ink, 20);
        EXPECT_GE(double(covered) / ink, 0.95) << "edge " << e[i];
    }
}

TEST(LyricFonts, EdgesMeetThePaintedGlyphsInChinese) {
    expectEdgesOnGlyphs("春眠不觉晓 处处闻啼鸟");
    expectEdgesOnGlyphs("さくら さくら");
    // The check itself sees a glyph one point off.
    EXPECT_NONFATAL_FAILURE(expectEdgesOnGlyphs("春", 1.0), "edge");
}

TEST(LyricFonts, EdgesMeetThePaintedGlyphsWithCombiningAccents) {
    const std::string line = "le\u0301ve\u0301 e\u0301te\u0301 nai\u0308ve";
    ASSERT_EQ(fv::text::count(line), 14u);
    expectEdgesOnGlyphs(line);
}

} // namespace
