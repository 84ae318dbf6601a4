// The program started in each of its six languages, as the user gets it after
// choosing one in Settings and starting again: the gallery's and the 3D page's
// tool labels read in that language, stay clear of each other and of the
// icons, and every character of them has a glyph in the fonts the program
// draws with (the Japanese and Chinese ones from the installed CJK faces, each
// language's Han characters in its own regional form).

#include <QCoreApplication>
#include <QDate>
#include <QFileInfo>
#include <QFont>
#include <QLocale>
#include <QGlyphRun>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRawFont>
#include <QRectF>
#include <QTextLayout>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iostream>
#include <map>
#include <tuple>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ShellTestSupport.h"
#include "app/LanguageOptions.h"
#include "app/tests/gui/PageSteps.h"
#include "app/tests/gui/ProgramOnGuiThread.h"
#include "testsupport/Display.h"

namespace {

using programgui::Program;

struct ToolLabel {
    const char* icon;
    const char* english;
    QString shown;
};

struct Language {
    const char* code;
    // In the order of labels() below.
    std::vector<const char*> labels;
    // The face that draws the language's Han characters in their regional
    // form; none for the languages Roboto draws.
    const char* cjkFace = "";
    // A gallery tile's size line starts so; its date is in this form.
    const char* sizeLead = "";
    const char* dateForm = "";
};

// The tools of the gallery's bar (all it shows without a newer version to
// offer), then of the 3D page's bar.
std::vector<ToolLabel> labels(const Language& language)
{
    static const std::vector<std::pair<const char*, const char*>> tools = {
        {"fileMenuIcon", "File"}, {"recentFilesIcon", "Recent Files"}, {"quitIcon", "Quit"},
        {"settingsIcon", "Settings"}, {"cropIcon", "Crop"}, {"measureModeIcon", "Measure"},
        {"annotateModeIcon", "Annotate"}, {"fillVolumeModeIcon", "Fill Volume"}};
    std::vector<ToolLabel> result;
    for (std::size_t i = 0; i < tools.size(); ++i)
        result.push_back({tools[i].first, tools[i].second, QString::fromUtf8(language.labels.at(i))});
    return result;
}
constexpr std::size_t kGalleryTools = 4;

const std::vector<Language>& languages()
{
    static const std::vector<Language> all = {
        {"de_DE",
         {"Datei", "Zuletzt geöffnet", "Beenden", "Einstellungen", "Zuschneiden", "Messen", "Anmerken", "Füllvolumen"},
         "", "Größe: ", "dd.MM.yyyy"},
        {"zh_CN", {"文件", "最近的文件", "退出", "设置", "裁剪", "测量", "标注", "填方体积"}, "Noto Sans CJK SC", "大小：",
         "yyyy/M/d"},
        {"ja_JP", {"ファイル", "最近使ったファイル", "終了", "設定", "トリム", "計測", "注釈", "充填体積"}, "Noto Sans CJK JP",
         "サイズ: ", "yyyy/MM/dd"},
        {"it_IT", {"File", "File recenti", "Esci", "Impostazioni", "Ritaglia", "Misura", "Annota", "Vol. riempimento"}, "",
         "Dimensione: ", "dd/MM/yyyy"},
        {"es_ES",
         {"Archivo", "Archivos recientes", "Salir", "Configuración", "Recortar", "Medir", "Anotar", "Volumen de relleno"},
         "", "Tamaño: ", "d/M/yyyy"},
        {"fr_FR",
         {"Fichier", "Fichiers récents", "Quitter", "Paramètres", "Rogner", "Mesurer", "Annoter", "Vol. remplissage"}, "",
         "Taille : ", "dd/MM/yyyy"},
    };
    return all;
}

// The text item that draws a tool button's label.
QQuickItem* labelOf(QQuickItem* item)
{
    if (item == nullptr || !item->isVisible())
        return nullptr;
    if (item->inherits("QQuickText") && !item->property("text").toString().isEmpty())
        return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = labelOf(child))
            return found;
    return nullptr;
}

// The characters of `text` that no font the program draws `font` with has a
// glyph for (they would show as boxes), and the families that drew the rest.
QString charactersWithoutGlyph(const QString& text, const QFont& font, QStringList& families)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QString missing;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        families << run.rawFont().familyName();
        for (const quint32 glyph : run.glyphIndexes())
            if (glyph == 0)
                missing += QStringLiteral("?");
    }
    return missing;
}

// Where a label's text is drawn, in window pixels: its box holds the text
// centred both ways.
QRectF drawnText(QQuickItem* label)
{
    const QSizeF content(label->property("contentWidth").toReal(), label->property("contentHeight").toReal());
    const QPointF centre = label->mapToScene(QPointF(label->width() / 2.0, label->height() / 2.0));
    return QRectF(centre - QPointF(content.width() / 2.0, content.height() / 2.0), content);
}

// Visits the shown items until `wanted` holds for one.
bool findShown(QQuickItem* item, const std::function<bool(QQuickItem*)>& wanted)
{
    if (item == nullptr || !item->isVisible())
        return false;
    if (wanted(item))
        return true;
    for (QQuickItem* child : item->childItems())
        if (findShown(child, wanted))
            return true;
    return false;
}

QRectF inWindow(QQuickItem* item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); }

// The icon picture of a tool button.
QQuickItem* pictureOf(QQuickItem* button)
{
    for (QQuickItem* child : button->childItems())
        if (child->inherits("QQuickImage") && child->isVisible())
            return child;
    return nullptr;
}

// Overlaps of more than half a pixel, which a reader would see.
bool overlaps(const QRectF& a, const QRectF& b)
{
    const QRectF common = a.intersected(b);
    return common.width() > 0.5 && common.height() > 0.5;
}

// What the test reads of one tool's label in the window: its text in the
// language, drawn without a box for any character, and clear of the bar's
// other labels and pictures, inside its own button's height and the window.
void checkShownLabel(Program& program, const ToolLabel& tool, const Language& language)
{
    SCOPED_TRACE(tool.icon);
    QQuickItem* button = nullptr;
    QQuickItem* label = nullptr;
    ASSERT_TRUE(program.waitUntil([&] {
        button = program.item(tool.icon);
        return (label = labelOf(button)) != nullptr;
    }, 20000)) << "no label shown";
    const QString shown = label->property("text").toString();
    EXPECT_EQ(shown.toStdString(), tool.shown.toStdString()) << "in English: " << tool.english;
    QStringList families;
    EXPECT_EQ(charactersWithoutGlyph(shown, label->property("font").value<QFont>(), families).toStdString(), "")
        << shown.toStdString() << " drawn with " << families.join(", ").toStdString();
    if (*language.cjkFace != '\0')
        EXPECT_TRUE(families.contains(QString::fromLatin1(language.cjkFace)))
            << shown.toStdString() << " drawn with " << families.join(", ").toStdString();

    // A bar shrinks its labels step by step until the longest fits.
    program.settle(1500);
    const QRectF text = drawnText(label);
    const QRectF own = inWindow(button);
    EXPECT_GE(text.top(), own.top() - 0.5) << shown.toStdString();
    EXPECT_LE(text.bottom(), own.bottom() + 0.5) << shown.toStdString();
    EXPECT_TRUE(QRectF(QPointF(0, 0), program.window()->size()).contains(text)) << shown.toStdString();
    if (QQuickItem* picture = pictureOf(button))
        EXPECT_FALSE(overlaps(text, inWindow(picture))) << shown.toStdString() << " covers its own icon";
    for (QQuickItem* other : button->parentItem()->childItems()) {
        if (other == button || !other->isVisible())
            continue;
        if (QQuickItem* otherLabel = labelOf(other); otherLabel != nullptr && otherLabel->parentItem() == other)
            EXPECT_FALSE(overlaps(text, drawnText(otherLabel)))
                << shown.toStdString() << " runs into " << otherLabel->property("text").toString().toStdString();
        if (QQuickItem* picture = pictureOf(other))
            EXPECT_FALSE(overlaps(text, inWindow(picture))) << shown.toStdString() << " covers a neighbour's icon";
    }
}

// The buttons a bar shows, by name, in the bar's order.
std::vector<std::string> shownTools(QQuickItem* anyButton)
{
    std::vector<std::string> names;
    for (QQuickItem* item : anyButton->parentItem()->childItems())
        if (item->isVisible() && item->objectName().endsWith(QLatin1String("Icon")))
            names.push_back(item->objectName().toStdString());
    return names;
}

class ProgramInItsLanguage : public ::testing::TestWithParam<Language> {
protected:
    void SetUp() override { testsupport::requireDisplay(); }
    shelltest::ChannelTestLock channelLock_;
};

} // namespace

TEST_P(ProgramInItsLanguage, ShowsTheGalleryAndThe3DPageToolsInIt)
{
    const Language& language = GetParam();
    SCOPED_TRACE(language.code);
    // The settings pane saves the chosen code under this key; the next start
    // installs its translation.
    const QByteArray savedLanguage = interfaceLanguageKey.toLatin1() + "=" + language.code + "\n";
    const std::vector<ToolLabel> tools = labels(language);
    const int status = programgui::runProgram([&](Program& program) {
        for (std::size_t i = 0; i < kGalleryTools; ++i)
            checkShownLabel(program, tools[i], language);
        // New scans start from the grid's tile and scans open from the File
        // menu: the bar has no buttons of its own for them.
        EXPECT_EQ(shownTools(program.item("fileMenuIcon")),
                  (std::vector<std::string>{"fileMenuIcon", "recentFilesIcon", "quitIcon", "settingsIcon"}));
        const QString scan = program.sharedScan(programgui::studioScan());
        ASSERT_FALSE(scan.isEmpty());
        ASSERT_NE(program.openScan(scan), nullptr);
        for (std::size_t i = kGalleryTools; i < tools.size(); ++i)
            checkShownLabel(program, tools[i], language);
        // On a laptop's screen the 3D page's tools take two rows rather than
        // shrink their labels below what the script needs to be read: Han
        // and kana characters at 12 pixels, Latin letters at 10. The scan is
        // opened again in a window of that size, as a laptop's user opens it.
        program.click(program.item("backToGalleryIcon"));
        ASSERT_TRUE(program.waitUntil([&] { return program.item("measureModeIcon") == nullptr; }, 20000));
        program.window()->resize(1280, 800);
        ASSERT_TRUE(program.waitUntil([&] { return program.window()->width() == 1280; }, 10000));
        ASSERT_NE(program.openScan(scan), nullptr);
        const int readable = *language.cjkFace != '\0' ? 12 : 10;
        // The bar narrows its icons and labels step by step, and takes a
        // second row where the labels would go below what can be read: its
        // labels are read once the icons fit and none is too big for them.
        QQuickItem* measureLabel = nullptr;
        int shownSize = 0, rows = 0;
        const bool settled = program.waitUntil([&] {
            QQuickItem* icon = program.item("measureModeIcon");
            measureLabel = labelOf(icon);
            if (measureLabel == nullptr)
                return false;
            QQuickItem* bar = icon->parentItem();
            QVariant tooBig = true;
            if (!QMetaObject::invokeMethod(bar, "anyLabelTooBig", Q_RETURN_ARG(QVariant, tooBig)))
                return false;
            shownSize = measureLabel->property("font").value<QFont>().pixelSize();
            rows = bar->property("rows").toInt();
            return !tooBig.toBool() && bar->property("overlap").toReal() <= 0;
        }, 30000);
        EXPECT_TRUE(settled) << "the tool bar does not settle at 1280 x 800";
        // Every language's labels need the second row there, Chinese ones as
        // much as the Latin ones.
        EXPECT_EQ(rows, 2) << "the tools take " << rows << " rows at 1280 x 800, their labels " << shownSize << " px";
        EXPECT_GE(shownSize, readable) << "the tools' labels are drawn at " << shownSize << " px in " << rows
                                       << " rows at 1280 x 800, below what the script needs";
        // Back in the gallery, the scan's tile gives its size and date in
        // the language, the number and the date in its forms.
        program.click(program.item("backToGalleryIcon"));
        const QString sizeLead = QString::fromUtf8(language.sizeLead);
        QString sizeLine, dateLine;
        QStringList tileTexts;
        EXPECT_TRUE(program.waitUntil([&] {
            QQuickItem* size = nullptr;
            tileTexts.clear();
            findShown(program.window()->contentItem(), [&](QQuickItem* item) {
                if (item->objectName() != QLatin1String("tileText"))
                    return false;
                tileTexts << item->property("text").toString();
                if (!item->property("text").toString().startsWith(sizeLead))
                    return false;
                size = item;
                return true;
            });
            if (size == nullptr)
                return false;
            sizeLine = size->property("text").toString();
            // The date is the tile's next line.
            const QList<QQuickItem*> lines = size->parentItem()->childItems();
            const int at = lines.indexOf(size);
            dateLine = at + 1 < lines.size() ? lines[at + 1]->property("text").toString() : QString();
            return true;
        }, 30000)) << "no tile reads \"" << language.sizeLead << "...\": " << tileTexts.join(" | ").toStdString();
        const QLocale locale(QString::fromLatin1(language.code));
        EXPECT_TRUE(sizeLine.endsWith(" MB") || sizeLine.endsWith(" Mo")) << sizeLine.toStdString();
        EXPECT_TRUE(sizeLine.contains(locale.decimalPoint())) << sizeLine.toStdString();
        const QDate created = QFileInfo(scan).birthTime().isValid() ? QFileInfo(scan).birthTime().date()
                                                                    : QFileInfo(scan).metadataChangeTime().date();
        EXPECT_EQ(dateLine.toStdString(), locale.toString(created, QString::fromLatin1(language.dateForm)).toStdString());

        EXPECT_EQ(program.itemWithText(QStringLiteral("Measure")), nullptr) << "an English label is shown";
    }, 2, {}, savedLanguage);
    EXPECT_EQ(status, 0);
}

INSTANTIATE_TEST_SUITE_P(AllSix, ProgramInItsLanguage, ::testing::ValuesIn(languages()));

namespace {

// What a user sees of the 3D page's tool bar: the rows its tools are drawn
// in, the sizes of their labels, and the first thing that would look wrong
// (a label not drawn, cut by its button or below what its script needs, a
// tool out of the bar or the window or over another), empty when none.
struct ToolBarView {
    int rows = 0;
    int rowsProperty = 0;
    int tools = 0;
    int smallestLabel = 0;
    int largestLabel = 0;
    std::string fault;
};

std::ostream& operator<<(std::ostream& out, const ToolBarView& view)
{
    return out << view.tools << " tools in " << view.rows << " rows, labels " << view.smallestLabel << "-"
               << view.largestLabel << " px" << (view.fault.empty() ? "" : ": ") << view.fault;
}

ToolBarView viewOfToolBar(const Program& program, int readable)
{
    ToolBarView seen;
    QQuickItem* anyTool = program.item("measureModeIcon");
    if (anyTool == nullptr || !anyTool->isVisible()) {
        seen.fault = "the tool bar is not shown";
        return seen;
    }
    QQuickItem* group = anyTool->parentItem();
    seen.rowsProperty = group->property("rows").toInt();
    // The bar's background, which holds the group's row of the page's bar.
    QQuickItem* bar = group->parentItem()->parentItem();
    const QRectF barBox = inWindow(bar);
    const QRectF window(QPointF(0, 0), program.window()->size());
    auto fault = [&](const std::string& what) {
        if (seen.fault.empty())
            seen.fault = what;
    };
    std::vector<QRectF> placed;
    std::vector<double> rowTops;
    for (QQuickItem* tool : group->childItems()) {
        if (!tool->isVisible() || tool->width() <= 0 || tool->height() <= 0)
            continue;
        ++seen.tools;
        const std::string name = tool->objectName().toStdString();
        const QRectF box = inWindow(tool);
        if (std::none_of(rowTops.begin(), rowTops.end(), [&](double top) { return std::abs(top - box.top()) < 1.0; }))
            rowTops.push_back(box.top());
        if (!barBox.adjusted(-0.5, -0.5, 0.5, 0.5).contains(box) || !window.contains(box))
            fault(name + " lies outside the bar or the window");
        for (const QRectF& other : placed)
            if (overlaps(box, other))
                fault(name + " lies over another tool");
        placed.push_back(box);
        if (tool->property("text").toString().isEmpty())
            continue;
        QQuickItem* label = labelOf(tool);
        if (label == nullptr) {
            fault(name + "'s label is not drawn");
            continue;
        }
        const int size = label->property("font").value<QFont>().pixelSize();
        seen.smallestLabel = seen.smallestLabel == 0 ? size : std::min(seen.smallestLabel, size);
        seen.largestLabel = std::max(seen.largestLabel, size);
        const QRectF text = drawnText(label);
        const std::string shown = label->property("text").toString().toStdString();
        if (size < readable)
            fault(name + "'s label \"" + shown + "\" is drawn at " + std::to_string(size) + " px");
        if (!box.adjusted(-0.5, -0.5, 0.5, 0.5).contains(text))
            fault(name + "'s label \"" + shown + "\" runs out of its button");
        if (QQuickItem* picture = pictureOf(tool); picture != nullptr && overlaps(text, inWindow(picture)))
            fault(name + "'s label \"" + shown + "\" covers its icon");
    }
    seen.rows = int(rowTops.size());
    if (seen.rows != seen.rowsProperty)
        fault("the bar counts " + std::to_string(seen.rowsProperty) + " rows");
    return seen;
}

// The window resized as a user drags its corner: through the sizes between,
// each taken by the window's content before the next, then the last.
void resizeWindow(const Program& program, int width, int height)
{
    const QSize from = program.window()->size();
    constexpr int steps = 12;
    for (int step = 1; step <= steps; ++step) {
        const QSize size(from.width() + (width - from.width()) * step / steps,
                         from.height() + (height - from.height()) * step / steps);
        program.window()->resize(size);
        ASSERT_TRUE(program.waitUntil([&] { return program.window()->contentItem()->size() == QSizeF(size); }, 20000))
            << "the window did not take " << size.width() << " x " << size.height();
    }
}

class The3DPageToolBar : public ::testing::TestWithParam<Language> {
protected:
    void SetUp() override { testsupport::requireDisplay(); }
    shelltest::ChannelTestLock channelLock_;
};

const std::vector<Language>& toolBarLanguages()
{
    static const std::vector<Language> chosen = {
        {"en_US", {}}, languages().at(0) /* German */, languages().at(1) /* Chinese */};
    return chosen;
}

} // namespace

// The 3D page's tools take the rows that the window's width and their labels
// need, however the user came to the page: after a live scan, after
// Optimise, reopened from the gallery, and with the window resized while the
// page is open, from a laptop's size to a desktop's and back. At a laptop's
// size they take two rows in every language rather than shrink their labels
// below what the script needs (Han characters 12 pixels, Latin letters 10); at
// either size the bar looks the same in every state, and no label is cut or
// runs into another tool.
TEST_P(The3DPageToolBar, TakesTheRowsItsWidthAndLabelsNeedInEveryState)
{
    const Language& language = GetParam();
    SCOPED_TRACE(language.code);
    const QByteArray savedLanguage = interfaceLanguageKey.toLatin1() + "=" + language.code + "\n";
    const int readable = *language.cjkFace != '\0' ? 12 : 10;
    const int status = programgui::runProgram([&](Program& program) {
        // The bar first seen at each window size, and with each set of
        // tools (Optimise leaves once the scan is optimised), which every
        // later state is held to. The style's sizes follow the window's
        // height as well as its width.
        std::map<std::pair<int, int>, ToolBarView> firstAtSize;
        std::map<std::tuple<int, int, int>, ToolBarView> firstWithTools;
        auto expectBar = [&](const std::string& state) {
            SCOPED_TRACE(state);
            const int width = program.window()->width();
            ToolBarView view;
            const bool sound = program.waitUntil([&] {
                view = viewOfToolBar(program, readable);
                return view.fault.empty();
            }, 30000);
            std::cout << "[ tool bar " << language.code << " ] " << state << " at " << width << " x "
                      << program.window()->height() << ": " << view << std::endl;
            EXPECT_TRUE(sound) << view;
            if (width == 1280) {
                EXPECT_EQ(view.rows, 2) << view;
            }
            const int height = program.window()->height();
            auto [atSize, firstSize] = firstAtSize.emplace(std::pair{width, height}, view);
            if (!firstSize) {
                EXPECT_EQ(view.rows, atSize->second.rows)
                    << "the bar takes other rows than it did at the same size: " << view << " against "
                    << atSize->second;
            }
            auto [withTools, firstTools] = firstWithTools.emplace(std::tuple{width, height, view.tools}, view);
            if (!firstTools) {
                EXPECT_EQ(view.smallestLabel, withTools->second.smallestLabel)
                    << "the same tools are labelled at another size than before at the same size: " << view
                    << " against " << withTools->second;
            }
        };
        ASSERT_NO_FATAL_FAILURE(resizeWindow(program, 1280, 800));
        ASSERT_FALSE(program.scanWithPlaybackCamera(5000).isEmpty());
        ASSERT_NE(program.waitForShownScan(), nullptr);
        expectBar("after a live scan");
        ASSERT_NO_FATAL_FAILURE(resizeWindow(program, 1920, 1200));
        expectBar("resized while open");
        ASSERT_NO_FATAL_FAILURE(resizeWindow(program, 1280, 800));
        expectBar("resized back");

        const long finished = pagesteps::logLinesWith("Post processing finished");
        ASSERT_TRUE(pagesteps::clickNamed(program, "optimiseIcon"));
        ASSERT_TRUE(pagesteps::clickLabelled(program, QCoreApplication::translate("View3DOptimiseDialog", "Next")))
            << "no optimisation dialog";
        ASSERT_TRUE(pagesteps::waitForLog(program, "Post processing finished", finished + 1, 300000))
            << "the optimisation did not finish";
        expectBar("after Optimise");
        // A laptop's screen of 1280 x 800 leaves a maximised window a title
        // bar's height less.
        ASSERT_NO_FATAL_FAILURE(resizeWindow(program, 1280, 781));
        expectBar("optimised, in a laptop's maximised window");
        ASSERT_NO_FATAL_FAILURE(resizeWindow(program, 1920, 1200));
        expectBar("optimised, resized while open");

        // Reopened from the gallery's tile, at either size.
        for (const auto& [width, height] : {std::pair{1920, 1200}, std::pair{1280, 800}}) {
            ASSERT_NO_FATAL_FAILURE(resizeWindow(program, width, height));
            const bool unsaved = pagesteps::hasUnsavedChanges(program);
            ASSERT_TRUE(pagesteps::clickNamed(program, "backToGalleryIcon"));
            // The optimised scan is saved on the way out, as a user keeps it.
            if (unsaved) {
                const QString question = QCoreApplication::translate("View3dLayout", "Unsaved changes");
                ASSERT_TRUE(program.waitUntil([&] { return pagesteps::shown(program.itemWithText(question)); }, 20000))
                    << "leaving did not ask about the unsaved changes";
                ASSERT_TRUE(pagesteps::clickLabelled(program, QCoreApplication::translate("View3dLayout", "Save")))
                    << "leaving did not offer to save the optimised scan";
            }
            ASSERT_TRUE(program.waitUntil([&] { return program.item("measureModeIcon") == nullptr; }, 20000));
            ASSERT_TRUE(pagesteps::clickNamed(program, "galleryTile")) << "the gallery shows no tile of the scan";
            ASSERT_NE(program.waitForShownScan(), nullptr) << "the gallery's tile did not open the scan";
            expectBar("reopened");
        }
        ASSERT_NO_FATAL_FAILURE(resizeWindow(program, 1920, 1200));
        expectBar("reopened, resized while open");
        ASSERT_NO_FATAL_FAILURE(resizeWindow(program, 1280, 800));
        expectBar("reopened, resized back");
    }, 2, {}, savedLanguage);
    EXPECT_EQ(status, 0);
}

INSTANTIATE_TEST_SUITE_P(ThreeScripts, The3DPageToolBar, ::testing::ValuesIn(toolBarLanguages()),
                         [](const ::testing::TestParamInfo<Language>& info) {
                             return std::string(info.param.code);
                         });
