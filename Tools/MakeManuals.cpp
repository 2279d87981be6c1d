// Writes the program's two short user manuals, English and Japanese, as PDF files. The
// output depends on nothing but this source: no dates, no ids, so every build makes the same
// bytes. The Japanese manual names a standard Japanese font that PDF readers supply.

#include <cstdio>
#include <string>
#include <vector>

namespace {

struct SManual {
    const char* file;
    bool japanese;
    std::vector<std::string> lines;
};

const SManual kManuals[] = {
    {"QX-410TRRhythmEditorManualE.pdf",
     false,
     {"QX-410TR Rhythm Editor",
      "",
      "The editor reads and writes the rhythm data of the QX-410TR: patterns, songs, drum kits",
      "and tones. Connect the device's card or folder, start the editor, and its main window",
      "shows the data of the connected device.",
      "",
      "Starting: the splash shows while the editor loads its script and its preset data.",
      "Importing: Standard MIDI Files (.mid) and wave files (.wav, .aif) are chosen in an open",
      "dialog. Tick \"Show all files\" to choose files of other names.",
      "Quitting: choose Quit in the File menu, or press Ctrl+Q. The editor asks before it",
      "drops changes that are not saved.",
      "Help: the Help menu opens this manual and the about box."}},
    {"QX-410TRRhythmEditorManualJ.pdf",
     true,
     {"QX-410TR Rhythm Editor",
      "",
      "このエディターは QX-410TR のリズムデータ（パターン、ソング、ドラムキット、",
      "トーン）を読み書きします。機器を接続してエディターを起動すると、",
      "メインウィンドウに接続した機器のデータが表示されます。",
      "",
      "起動：スクリプトとプリセットデータを読み込む間、スプラッシュが表示されます。",
      "読み込み：スタンダード MIDI ファイル（.mid）とウェーブファイル（.wav、.aif）を",
      "ダイアログで選びます。「すべてのファイルを表示」で他の名前のファイルも選べます。",
      "終了：ファイルメニューの「終了」か Ctrl+Q で終了します。",
      "ヘルプ：ヘルプメニューからこのマニュアルとバージョン情報を開けます。"}},
};

// UTF-8 to UTF-16 code units (the texts above are all in the basic plane).
std::vector<unsigned> Utf16(const std::string& text)
{
    std::vector<unsigned> units;
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        unsigned code = c;
        std::size_t length = 1;
        if (c >= 0xE0) {
            code = ((c & 0x0Fu) << 12) | ((static_cast<unsigned char>(text[i + 1]) & 0x3Fu) << 6) |
                   (static_cast<unsigned char>(text[i + 2]) & 0x3Fu);
            length = 3;
        } else if (c >= 0xC0) {
            code = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu);
            length = 2;
        }
        units.push_back(code);
        i += length;
    }
    return units;
}

std::string Literal(const std::string& text)
{
    std::string out = "(";
    for (char c : text) {
        if (c == '(' || c == ')' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + ")";
}

std::string Hex(const std::string& text)
{
    std::string out = "<";
    char buffer[8];
    for (unsigned unit : Utf16(text)) {
        std::snprintf(buffer, sizeof buffer, "%04X", unit);
        out += buffer;
    }
    return out + ">";
}

std::string Content(const SManual& manual)
{
    std::string content;
    int y = 780;
    bool first = true;
    for (const std::string& line : manual.lines) {
        if (!line.empty()) {
            const int size = first ? 20 : 11;
            content += "BT /F1 " + std::to_string(size) + " Tf 56 " + std::to_string(y) + " Td " +
                       (manual.japanese ? Hex(line) : Literal(line)) + " Tj ET\n";
        }
        y -= first ? 34 : 18;
        first = false;
    }
    return content;
}

bool Write(const std::string& path, const SManual& manual)
{
    std::vector<std::string> objects;
    objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    objects.push_back("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R "
                      "/Resources << /Font << /F1 5 0 R >> >> >>");
    const std::string content = Content(manual);
    objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream");
    if (!manual.japanese) {
        objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    } else {
        objects.push_back("<< /Type /Font /Subtype /Type0 /BaseFont /HeiseiKakuGo-W5 /Encoding /UniJIS-UCS2-H "
                          "/DescendantFonts [6 0 R] >>");
        objects.push_back("<< /Type /Font /Subtype /CIDFontType0 /BaseFont /HeiseiKakuGo-W5 "
                          "/CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) /Supplement 2 >> "
                          "/FontDescriptor 7 0 R /DW 1000 >>");
        objects.push_back("<< /Type /FontDescriptor /FontName /HeiseiKakuGo-W5 /Flags 4 "
                          "/FontBBox [-92 -250 1010 922] /ItalicAngle 0 /Ascent 752 /Descent -221 "
                          "/CapHeight 737 /StemV 114 >>");
    }
    std::string pdf = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    char entry[32];
    for (std::size_t offset : offsets) {
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        pdf += entry;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(pdf.data(), 1, pdf.size(), file) == pdf.size();
    return std::fclose(file) == 0 && written;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <manual folder>\n", argv[0]);
        return 2;
    }
    for (const SManual& manual : kManuals) {
        if (!Write(std::string(argv[1]) + "/" + manual.file, manual)) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], manual.file);
            return 1;
        }
    }
    return 0;
}
