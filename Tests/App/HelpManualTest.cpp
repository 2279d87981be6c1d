// The Help menu's manual when it does not open: the alert says why in the user's language and
// names the file, so that the musician can find it and open it by hand.

#include "GE/LibLinux/Utility/UFileUtils.h"
#include "GE/QXE_Editor/Executable/Linux/EditorApp.h"
#include "Platform/Ui/Alert.h"
#include "Tests/App/AppTestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const char* const kMissingEn = "The manual (a PDF file) could not be found. It belongs here:\n";
const char* const kMissingJa = "マニュアル（PDF ファイル）が見つかりませんでした。本来の場所は次のとおりです：\n";
const char* const kNotOpenedEn =
    "No application could open the manual (a PDF file). You can open it by hand from here:\n";
const char* const kNotOpenedJa =
    "マニュアル（PDF ファイル）を開けるアプリケーションがありませんでした。次のファイルを直接開いてください：\n";

TEST(HelpManual, TheAlertSaysWhyInTheUsersLanguageAndNamesTheFile)
{
    struct Case {
        const char* language;
        bool missing;
        std::string path;
        std::string shown;
    };
    const std::string manual = "/opt/qx/Manual/QX-410TRRhythmEditorManualE.pdf";
    const Case cases[] = {
        {"en", true, manual, kMissingEn + manual},
        {"en", false, manual, kNotOpenedEn + manual},
        {"ja", true, manual, kMissingJa + manual},
        {"ja", false, manual, kNotOpenedJa + manual},
        // A folder name the system's encoding has: shown as it is.
        {"ja", false, "/home/山田/Manual/m.pdf", kNotOpenedJa + std::string("/home/山田/Manual/m.pdf")},
        // Characters the system's encoding lacks, and a path longer than the system's 255-byte
        // texts, stand whole.
        {"en", true, "/home/jürgen/Manual/m.pdf", kMissingEn + std::string("/home/jürgen/Manual/m.pdf")},
        {"en", false, "/" + std::string(300, 'x') + "/m.pdf", kNotOpenedEn + ("/" + std::string(300, 'x') + "/m.pdf")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + c.path + (c.missing ? " missing" : " not opened"));
        StLanguage language(c.language);
        EXPECT_EQ(CEditorApp::ManualNotOpenedText(c.missing, c.path), c.shown);
    }
}

TEST(HelpManual, AMissingManualIsNamedInAnAlertOfTheLanguage)
{
    QX_REQUIRE_APP_DISPLAY();
    // The program's folder here is the test's, where no manual is.
    const std::string folder = UFileUtils::ProgramFolder();
    ASSERT_FALSE(folder.empty());
    ASSERT_FALSE(fs::exists(fs::path(folder) / "Manual"));
    struct Case {
        const char* language;
        std::string shown;
    };
    const Case cases[] = {
        {"en", kMissingEn + folder + "/Manual/QX-410TRRhythmEditorManualE.pdf"},
        {"ja", kMissingJa + folder + "/Manual/QX-410TRRhythmEditorManualJ.pdf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        StLanguage language(c.language);
        std::vector<std::string> alerts;
        Platform::Ui::SetAlertHook([&](Platform::Ui::IAlertDriver& alert) {
            alerts.push_back(alert.Message());
            alert.Press(1);
        });
        CEditorApp app("");
        app.DoHelp();
        Platform::Ui::SetAlertHook(nullptr);
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0], c.shown);
    }
}

} // namespace
