// SPDX-License-Identifier: GPL-3.0-or-later

// Our LZW decoder gives giflib's indices wherever giflib decodes an image,
// and goes on where browsers go on and giflib gives up: past a full table,
// and past a minimum code size of 8.
#include "LzwDecoder.h"
#include "GifWriter.h"
#include "GiflibReference.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <random>

using vimbrel::LzwDecoder;
using vimbrel::testing::compareWithLzwDecoder;
using vimbrel::testing::GifImage;
using vimbrel::testing::GifWriter;
using vimbrel::testing::LzwOptions;
using vimbrel::testing::readWithGiflib;
using vimbrel::testing::ReferenceImage;
using vimbrel::testing::Rgb;
using State = LzwDecoder::State;

Q_DECLARE_METATYPE(LzwDecoder::State)

namespace {

// Noise compresses badly, so it fills the 4096-entry table quickly.
std::vector<std::uint8_t> noise(std::size_t count, int colours, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<std::uint8_t> indices(count);
    for (auto &index : indices)
        index = std::uint8_t(random() % unsigned(colours));
    return indices;
}

// Long runs with some noise, so strings grow long and overlap their source.
std::vector<std::uint8_t> runs(std::size_t count, int colours, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<std::uint8_t> indices(count);
    std::uint8_t index = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (random() % 97 == 0)
            index = std::uint8_t(random() % unsigned(colours));
        indices[i] = random() % 211 == 0 ? std::uint8_t(random() % unsigned(colours)) : index;
    }
    return indices;
}

struct Decoded
{
    State state;
    std::vector<std::uint8_t> indices;
};

Decoded decode(int codeSize, std::size_t pixels, const std::vector<std::uint8_t> &data,
    std::size_t chunk = 1 << 20)
{
    LzwDecoder decoder;
    if (!decoder.start(codeSize, pixels))
        return { State::BadCode, {} };
    for (std::size_t at = 0; at < data.size(); at += chunk)
        decoder.decode(data.data() + at, std::min(chunk, data.size() - at));
    return { decoder.state(),
        std::vector<std::uint8_t>(decoder.indices(), decoder.indices() + decoder.decodedCount()) };
}

// giflib's indices for a one-image GIF holding this LZW data.
ReferenceImage throughGiflib(
    int width, int height, int codeSize, const std::vector<std::uint8_t> &lzw)
{
    GifWriter writer(width, height, std::vector<Rgb>(std::size_t(1) << std::max(codeSize, 1)));
    GifImage image;
    image.width = width;
    image.height = height;
    writer.addEncodedImage(image, codeSize, lzw);
    const auto &bytes = writer.finish();
    const auto images = readWithGiflib(bytes.data(), bytes.size(), std::size_t(1) << 24);
    return images.empty() ? ReferenceImage {} : images.front();
}

QStringList gifsUnder(const QString &folder)
{
    QStringList paths;
    for (const QFileInfo &info : QDir(folder).entryInfoList(QDir::Files, QDir::Name))
        paths << info.filePath();
    return paths;
}

} // namespace

class LzwDecoderTest : public QObject
{
    Q_OBJECT

private slots:
    void matchesGiflib_data();
    void matchesGiflib();
    void decodesWhatItEncoded_data();
    void decodesWhatItEncoded();
    void damagedData_data();
    void damagedData();
    void wideLiteralsGiveTheirLowByte();
    void refusesImpossibleCodeSizes();
};

void LzwDecoderTest::matchesGiflib_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("strict");
    // The suite is well formed: no leeway. The fuzz corpus is not: where
    // giflib reads on past a code no table holds, only what comes before
    // that code must agree.
    const QStringList suite = gifsUnder(QStringLiteral(GIF_SUITE_DIR));
    const QStringList corpus = gifsUnder(QStringLiteral(FUZZ_CORPUS_DIR));
    QVERIFY(suite.size() >= 13);
    QVERIFY(corpus.size() >= 100);
    for (const QString &path : suite)
        QTest::newRow(qPrintable(QFileInfo(path).fileName())) << path << true;
    for (const QString &path : corpus)
        QTest::newRow(qPrintable(QStringLiteral("corpus/") + QFileInfo(path).fileName()))
            << path << false;
}

void LzwDecoderTest::matchesGiflib()
{
    QFETCH(QString, path);
    QFETCH(bool, strict);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const auto images = readWithGiflib(reinterpret_cast<const std::uint8_t *>(bytes.constData()),
        std::size_t(bytes.size()), std::size_t(1) << 24);
    int decoded = 0;
    for (std::size_t i = 0; i < images.size(); ++i) {
        decoded += images[i].decoded;
        // Whole, in awkward pieces, and a byte at a time: the decoder must
        // resume at any bit.
        for (std::size_t chunk : { std::size_t(1) << 24, std::size_t(7), std::size_t(1) }) {
            bool tolerated = false;
            const std::string difference = compareWithLzwDecoder(images[i], chunk, &tolerated);
            QVERIFY2(difference.empty(),
                qPrintable(QStringLiteral("image %1, pieces of %2: %3")
                               .arg(i)
                               .arg(chunk)
                               .arg(QString::fromStdString(difference))));
            QVERIFY2(!strict || !tolerated, qPrintable(QStringLiteral("image %1").arg(i)));
        }
    }
    if (strict)
        QVERIFY(decoded > 0);
}

void LzwDecoderTest::decodesWhatItEncoded_data()
{
    QTest::addColumn<int>("codeSize");
    QTest::addColumn<QByteArray>("indices");
    QTest::addColumn<bool>("deferredClear");
    QTest::addColumn<int>("frozenCodes");

    const auto bytes = [](const std::vector<std::uint8_t> &indices) {
        return QByteArray(reinterpret_cast<const char *>(indices.data()), int(indices.size()));
    };
    for (int codeSize : { 1, 2, 3, 5, 8 }) {
        const int colours = 1 << codeSize;
        QTest::addRow("noise, code size %d", codeSize)
            << codeSize << bytes(noise(60000, colours, unsigned(codeSize))) << false << -1;
        QTest::addRow("runs, code size %d", codeSize)
            << codeSize << bytes(runs(60000, colours, unsigned(codeSize))) << false << -1;
    }
    // A code size larger than the colours need: giflib reads up to 8, and
    // browsers up to 11, where codes start at 12 bits and the table is full
    // after 2046 codes.
    QTest::newRow("4 colours, code size 8") << 8 << bytes(noise(60000, 4, 21)) << false << -1;
    for (int codeSize : { 9, 10, 11 }) {
        QTest::addRow("4 colours, code size %d", codeSize)
            << codeSize << bytes(noise(60000, 4, unsigned(codeSize))) << false << -1;
        QTest::addRow("256 colours, runs, code size %d", codeSize)
            << codeSize << bytes(runs(60000, 256, unsigned(codeSize))) << false << -1;
    }
    QTest::newRow("deferred clear, code size 11")
        << 11 << bytes(noise(60000, 16, 14)) << true << 300;
    // The table fills up and stays frozen: to the end, or until a late clear.
    QTest::newRow("deferred clear to the end") << 2 << bytes(noise(60000, 4, 11)) << true << -1;
    QTest::newRow("deferred clear, then clear") << 2 << bytes(noise(60000, 4, 12)) << true << 700;
    QTest::newRow("deferred clear, code size 8")
        << 8 << bytes(noise(60000, 256, 13)) << true << 300;
    QTest::newRow("one pixel") << 2 << bytes({ 3 }) << false << -1;
}

void LzwDecoderTest::decodesWhatItEncoded()
{
    QFETCH(int, codeSize);
    QFETCH(QByteArray, indices);
    QFETCH(bool, deferredClear);
    QFETCH(int, frozenCodes);

    const std::vector<std::uint8_t> want(indices.begin(), indices.end());
    LzwOptions options;
    options.deferredClear = deferredClear;
    options.frozenCodes = frozenCodes;
    const auto lzw = GifWriter::encodeLzw(want, codeSize, options);

    for (std::size_t chunk : { std::size_t(1) << 20, std::size_t(3) }) {
        const Decoded decoded = decode(codeSize, want.size(), lzw, chunk);
        QCOMPARE(decoded.state, State::Complete);
        QVERIFY(decoded.indices == want);
    }
    // The test's encoder is held to giflib's decoder, which (5.2.1 at least)
    // reads a frozen table as well, and no code size over 8.
    if (codeSize > 8)
        return;
    const int width = want.size() % 200 == 0 ? 200 : int(want.size());
    const ReferenceImage reference = throughGiflib(width, int(want.size()) / width, codeSize, lzw);
    QVERIFY(reference.decoded);
    QVERIFY(reference.indices == want);
}

void LzwDecoderTest::damagedData_data()
{
    QTest::addColumn<int>("pixels");
    QTest::addColumn<QByteArray>("lzw");
    QTest::addColumn<LzwDecoder::State>("state");
    QTest::addColumn<QByteArray>("indices");

    const std::vector<std::uint8_t> ten = runs(10, 4, 1);
    const QByteArray tenBytes(reinterpret_cast<const char *>(ten.data()), 10);
    const auto encoded = [](const std::vector<std::uint8_t> &indices, bool endCode) {
        LzwOptions options;
        options.endCode = endCode;
        const auto lzw = GifWriter::encodeLzw(indices, 2, options);
        return QByteArray(reinterpret_cast<const char *>(lzw.data()), int(lzw.size()));
    };
    // Code size 2, 3-bit codes: clear (4), 1, then 7 while 6 is the next to define.
    const QByteArray undefined("\xcc\x01", 2);
    // clear, 1, clear, then 6: after a clear no string can be referred to yet.
    const QByteArray afterClear("\x0c\x0d", 2);

    QTest::newRow("more pixels than the image")
        << 6 << encoded(ten, true) << State::Complete << tenBytes.left(6);
    QTest::newRow("end code before the last pixel")
        << 16 << encoded(ten, true) << State::EndCode << tenBytes;
    QTest::newRow("data stops before the last pixel")
        << 16 << encoded(ten, false) << State::Decoding << tenBytes;
    QTest::newRow("no data") << 16 << QByteArray() << State::Decoding << QByteArray();
    QTest::newRow("code not defined yet")
        << 16 << undefined << State::BadCode << QByteArray("\x01", 1);
    QTest::newRow("string code right after a clear")
        << 16 << afterClear << State::BadCode << QByteArray("\x01", 1);
    QTest::newRow("image of no pixels")
        << 0 << encoded(ten, true) << State::Complete << QByteArray();
}

void LzwDecoderTest::damagedData()
{
    QFETCH(int, pixels);
    QFETCH(QByteArray, lzw);
    QFETCH(LzwDecoder::State, state);
    QFETCH(QByteArray, indices);
    const Decoded decoded
        = decode(2, std::size_t(pixels), std::vector<std::uint8_t>(lzw.begin(), lzw.end()));
    QCOMPARE(decoded.state, state);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(decoded.indices.data()),
                 int(decoded.indices.size())),
        indices);
}

void LzwDecoderTest::wideLiteralsGiveTheirLowByte()
{
    // Code size 9, 10-bit codes: clear (512), then the literals 257 and 511,
    // then 514, the string the two of them defined. Browsers keep a byte per
    // table entry, so the literals stand for 1 and 255, and so does the
    // string built from them.
    std::vector<std::uint8_t> lzw;
    std::uint32_t bits = 0;
    int count = 0;
    for (std::uint32_t code : { 512u, 257u, 511u, 514u, 513u }) {
        bits |= code << count;
        for (count += 10; count >= 8; count -= 8, bits >>= 8)
            lzw.push_back(std::uint8_t(bits));
    }
    lzw.push_back(std::uint8_t(bits));
    for (std::size_t chunk : { std::size_t(64), std::size_t(1) }) {
        const Decoded decoded = decode(9, 4, lzw, chunk);
        QCOMPARE(decoded.state, State::Complete);
        QVERIFY(decoded.indices == (std::vector<std::uint8_t> { 1, 255, 1, 255 }));
    }
}

void LzwDecoderTest::refusesImpossibleCodeSizes()
{
    // Codes are at most 12 bits; a code size of 12 would start them at 13.
    LzwDecoder decoder;
    QVERIFY(!decoder.start(12, 10));
    QVERIFY(!decoder.start(-1, 10));
    QVERIFY(decoder.start(11, 10));
    QVERIFY(decoder.start(0, 10));
}

QTEST_GUILESS_MAIN(LzwDecoderTest)
#include "LzwDecoderTest.moc"
