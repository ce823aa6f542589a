/*
 * Connects the main window's script, settings and profile actions to the workbench, the run driver
 * and their dialogs. The constructor installs callbacks and follows documents as they open and
 * close, so that each open chart has a profile dialog whose callbacks lead back into this object.
 * Most actions take the current document, change its chart or trading-system document and then
 * mark parts of the document changed so that the views catch up. The editor, the dialogs and the
 * optimisation can let events through while they run, so the open, pending and optimisation
 * members act as guards against re-entry.
 */
#include "gui/editor/EditorActions.h"

#include "core/common/IniFile.h"
#include "core/dealer/RunDriver.h"
#include "core/history/Chart.h"
#include "core/history/RandomHistory.h"
#include "core/history/Workbench.h"
#include "core/results/StatisticsJournal.h"
#include "core/script/ChartOptimization.h"
#include "core/script/ChartTradingSystem.h"
#include "core/script/TradingSystemHooks.h"
#include "core/settings/SettingsKeys.h"
#include "gui/app/Actions.h"
#include "gui/app/MainWindow.h"
#include "gui/app/Questions.h"
#include "gui/chart/ChartDocument.h"
#include "gui/chart/ChartWindow.h"
#include "gui/chart/LogView.h"
#include "gui/dialogs/ColorBox.h"
#include "gui/dialogs/ProfileDialog.h"
#include "gui/dialogs/SettingsDialog.h"
#include "gui/editor/EditorSession.h"
#include "gui/editor/ScriptEditor.h"
#include "gui/journal/JournalWindow.h"
#include "gui/monitor/DebugMonitor.h"
#include "gui/results/ResultsWindows.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>

namespace kestrelon::gui {

namespace {

QString fromUtf8(std::string_view text)
{
    // A string_view need not end in a zero byte, so the length is passed explicitly.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// CompileTS for acLoadTS: the loaded file's settings (syntax, layers, coding, signal map, loading
// limit, parameters) go onto the chart before the script is compiled.
class ApplyingCompiler final : public core::TradingSystemCompiler {
public:
    // The compiler keeps references to the chart and the document, so both must outlive it; its
    // one user creates it on the stack beside them.
    ApplyingCompiler(core::Workbench& workbench, core::Chart& chart, core::TradingSystemDocument& document)
        : m_chart(chart), m_document(document), m_inner(workbench, chart)
    {
    }
    void clear() override { m_inner.clear(); }
    std::optional<core::CompileError> compile(const std::vector<std::string>& script, std::string_view syntaxType,
                                              const core::LayersArray& layers) override
    {
        core::applyTradingSystem(m_chart, m_document);
        return m_inner.compile(script, syntaxType, layers);
    }

private:
    core::Chart& m_chart;
    core::TradingSystemDocument& m_document;
    core::ChartScriptCompiler m_inner;
};

} // namespace

// The profile's "O": the search of the core over the chart, run as a run of the main window (the
// event loop turns between candles, so "S" and the chart's "остановить" are answered).
class EditorActions::Optimisation {
public:
    Optimisation(EditorActions& owner, ChartDocument& document) : m_owner(owner), m_document(document) { }

    // Builds the search, shows the stop link, runs the search inside the window's runAction and
    // then undoes both. The code after runAction depends on the search having ended by the time
    // that call returns.
    void run()
    {
        MainWindow& window = m_owner.m_window;
        core::Chart& chart = m_document.chart();
        core::TradingSystemHooks& hooks = window.tradingSystemHooks();
        core::TradingSystemDocument& tradingSystem = hooks.documentOf(chart);
        ProfileDialog* profile = m_owner.profileOf(&m_document);
        core::ChartOptimizationHooks optimisationHooks;
        optimisationHooks.closeWindows = [profile, &window] {
            if (profile != nullptr)
                profile->hide();
            if (DebugMonitor* monitor = window.results().monitor())
                monitor->close();
        };
        // Recompiling goes through the window's hooks, the same object that supplied the
        // trading-system document above, so script and parameters belong to the same chart.
        optimisationHooks.recompile = [&hooks](core::Chart& c) { return hooks.compileScript(c); };
        optimisationHooks.optimisingChanged = [this, profile, &window] {
            if (profile != nullptr)
                profile->setOptimising(m_document.chart().optimising);
            window.updateActions();
        };
        // The search must exist before the link is shown, because stop() asks m_search to end and
        // otherwise merely clears the chart's flag.
        m_search = std::make_unique<core::ChartOptimization>(window.workbench(), window.driver(), m_owner.journal(),
                                                             std::move(optimisationHooks));
        // The link "остановить" in the chart's log panel, on this chart only, while the search runs.
        QPointer<QLabel> link;
        // The label is a child of the log view and can be destroyed with it while events are
        // processed. The QPointer then becomes null, and the delete after the run does nothing.
        if (ChartWindow* chartWindow = window.windowOf(&m_document)) {
            link = new QLabel(QStringLiteral("<a href=\"stop\">%1</a>").arg(QObject::tr("остановить")),
                              chartWindow->logView());
            link->setObjectName(QStringLiteral("StopOptimisation"));
            link->setAccessibleName(QObject::tr("остановить"));
            link->setAutoFillBackground(true);
            link->adjustSize();
            // Places the link 24 pixels from the right edge: a log 400 wide and a link 60 wide
            // give x = 316. A log only 50 wide would give -34, which is raised to 0 so that the
            // link still starts inside the panel.
            link->move(std::max(0, chartWindow->logView()->width() - link->width() - 24), 2);
            // The label is also the context object, so the connection ends with it and no click
            // can reach this object through a deleted link.
            QObject::connect(link.data(), &QLabel::linkActivated, link.data(), [this] { stop(); });
            link->show();
        }
        window.runAction([&] { m_search->run(tradingSystem.settings.parameters); });
        delete link.data();
        m_search.reset();
        // The search worked on the trading system's own parameters, so the dialog shows them again
        // once the run is over.
        if (profile != nullptr) {
            profile->setOptimising(false);
            profile->showParameters();
        }
        m_document.markChanged(ChartDocument::All);
        window.updateActions();
    }

    void stop()
    {
        // With a live search this is a request: run() still does the clean-up when the search
        // returns. Without one, before it is built or after it is reset, just the chart's flag
        // needs clearing.
        if (m_search)
            m_search->stop();
        else
            m_document.chart().optimising = false;
        if (ProfileDialog* profile = m_owner.profileOf(&m_document))
            profile->setOptimising(false);
        m_document.markChanged(ChartDocument::Monitor);
    }

    ChartDocument& document() { return m_document; }

private:
    EditorActions& m_owner;
    ChartDocument& m_document;
    std::unique_ptr<core::ChartOptimization> m_search;
};

EditorActions::EditorActions(MainWindow& window) : QObject(&window), m_window(window), m_ui(&window)
{
    core::Workbench& workbench = window.workbench();
    m_ui.onWriteLog = [this](std::string_view text) { writeLog(text); };
    // Text is added to the current chart's last log line, and the log view is marked changed only
    // when a document is current too; without a current chart the text is dropped.
    m_ui.onAppendToLastLogLine = [this](std::string_view text) {
        if (core::Chart* chart = m_window.workbench().currentChart()) {
            chart->log.appendToLastLine(text);
            if (ChartDocument* document = m_window.currentDocument())
                document->markChanged(ChartDocument::Log);
        }
    };
    m_ui.onShowTradingSystem = [this](std::string_view, std::string_view fileName) {
        if (ProfileDialog* profile = profileOf(m_window.currentDocument()))
            if (core::Chart* chart = m_window.workbench().currentChart())
                profile->setFiles(QString::fromStdString(chart->historyFileName), fromUtf8(fileName));
    };
    m_ui.onClearChart = [this] { m_window.driver().clearAll(); };
    // While the script editor is open its boxes (a compile error, save the changes?) stand over it.
    m_ui.errorSink = [this](const QString& text) { m_window.showError(text, m_editor.data()); };
    // Only an explicit Yes counts as consent; every other answer is passed on as false.
    m_ui.askSink = [this](const core::YesNoQuestion& question) {
        return m_window.questions().askYesNo(fromUtf8(question.title), fromUtf8(question.text), m_editor.data())
               == Answer::Yes;
    };
    // The zero timer opens the editor from the event loop, after the code that asked for it has
    // returned, so the modal dialog does not start inside its caller.
    m_ui.onOpenEditor = [this] { QTimer::singleShot(0, this, &EditorActions::openEditor); };
    m_ui.onStartLoop = [this](bool chartJustCleared) {
        // A chart cleared just before keeps its log: the loop runs as the loader's loop does.
        core::Workbench& bench = m_window.workbench();
        // The flag is raised only around the trigger and then put back. With loaderRun false and a
        // chart just cleared it is true during acLoop and false afterwards; if it was already true
        // it stays true throughout.
        const bool loaderRun = bench.loaderRun;
        bench.loaderRun = bench.loaderRun || chartJustCleared;
        m_window.actions().action("acLoop")->trigger();
        bench.loaderRun = loaderRun;
    };

    // The hooks, default colour, error sink and colour connection are set before the first
    // loadSettings, so that this read already finds them. Reading the settings emits
    // infoColourChanged, which means applyInfoColour runs during construction and must cope with
    // an empty profile map.
    m_settings = new SettingsDialog(workbench, window.programIni(), &window);
    m_settings->setTradingSystemHooks(&window.tradingSystemHooks());
    m_settings->setDefaultInfoColour(ColorBox::fromColor(QApplication::palette().toolTipBase().color()));
    m_settings->setDefaultProfileEditor([this] { editDefaultProfile(); });
    m_settings->setErrorSink([this](const QString& text) { m_window.showError(text); });
    connect(m_settings, &SettingsDialog::infoColourChanged, this, &EditorActions::applyInfoColour);
    m_settings->loadSettings(SettingsDialog::Problems::Quiet);

    // The window asks through this function instead of keeping its own copy of the state, so the
    // answer always matches m_editorOpen.
    window.setScriptEditorOpen([this] { return m_editorOpen; });
    Actions& actions = window.actions();
    actions.onTriggered("acTS", this, [this] { openEditor(); });
    actions.onTriggered("acLoadTS", this, [this] { loadTradingSystem(); });
    actions.onTriggered("acConfig", this, [this] { configure(); });
    actions.onTriggered("acCandlesProfile", this, [this] { showProfile(); });

    connect(&window, &MainWindow::documentOpened, this, [this](ChartDocument* document, ChartWindow* chartWindow) {
        documentOpened(document);
        // ReadProfile of a chart: its toolbar follows PanelVisible.
        if (document != nullptr && chartWindow != nullptr)
            chartWindow->toolbarArea()->setVisible(document->chart().profile.panelVisible);
    });
    connect(&window, &MainWindow::documentClosing, this, [this](ChartDocument* document) { documentClosing(document); });
    // The signal reports only documents opened from now on, so those already open get their
    // profile dialog and timer here.
    for (ChartDocument* document : window.documents())
        documentOpened(document);
}

// Defined here because the header only declares Optimisation, and unique_ptr needs the complete
// type to delete it.
EditorActions::~EditorActions() = default;

core::StatisticsJournal& EditorActions::journal()
{
    core::Workbench& workbench = m_window.workbench();
    // The desk's journal is used only if it really is a StatisticsJournal; a null pointer or
    // another type fails the cast and leads to the private one.
    if (auto* attached = dynamic_cast<core::StatisticsJournal*>(workbench.desk.journal))
        return *attached;
    // Created on first need and then kept, so later optimisations without an attached journal add
    // to the same object.
    if (!m_ownJournal)
        m_ownJournal = std::make_unique<core::StatisticsJournal>();
    return *m_ownJournal;
}

void EditorActions::writeLog(std::string_view text)
{
    m_window.workbench().writeLog(text, false, core::kLogBlack, true);
    if (ChartDocument* document = m_window.currentDocument())
        document->markChanged(ChartDocument::Log);
}

// ---- acTS

void EditorActions::openEditor()
{
    // exec() below runs its own event loop, so this function can be called again while the editor
    // is open; the second call ends here.
    if (m_editorOpen)
        return;
    if (m_window.running()) {
        // Leave the run first: the editor compiles, which must not happen under a running step.
        m_window.driver().stop();
        // Several requests while the run unwinds queue a single retry. The flag is cleared before
        // openEditor is called again, so if the window is still running then, another retry can be
        // queued.
        if (!m_editorPending) {
            m_editorPending = true;
            QTimer::singleShot(0, this, [this] {
                m_editorPending = false;
                openEditor();
            });
        }
        return;
    }
    ChartDocument* document = m_window.currentDocument();
    if (document == nullptr)
        return;
    core::Workbench& workbench = m_window.workbench();
    core::Chart& chart = document->chart();
    workbench.loopRunning = false;
    // After a run-time error the caret waits at the error's position.
    if (!chart.trading.lastRunErrorPosition.empty()) {
        const TextPosition at = parsePosition(chart.trading.lastRunErrorPosition);
        if (at.line > 0)
            chart.editorCaret = core::EditorCaret { at.line - 1, std::max(0, at.column - 1) };
    }
    m_ui.setParent(&m_window);
    EditorSession session(workbench, chart, m_ui, &m_window.tradingSystemHooks());
    ScriptEditor editor(session, &m_window);
    m_editorOpen = true;
    // Message boxes raised through m_ui take this pointer as their parent. It is set just for the
    // time of exec() and cleared before the editor on the stack is destroyed.
    m_editor = &editor;
    editor.exec();
    m_editor = nullptr;
    m_editorOpen = false;
    document->markChanged(ChartDocument::All);
    // The editor may have changed the script and its settings, so the dialog is refilled from the
    // chart, file names included.
    if (ProfileDialog* profile = profileOf(document)) {
        profile->fill();
        profile->setFiles(QString::fromStdString(chart.historyFileName), QString::fromStdString(chart.scriptFileName));
    }
    // m_editorOpen is already false here, so whatever the loop action asks the window sees the
    // editor as closed. Every other way of leaving the editor resets the chart's run results
    // instead.
    if (editor.exitReason() == ScriptEditor::Exit::CompileAndLoop)
        m_window.actions().action("acLoop")->trigger();
    else
        m_window.runAction([this, &chart] { m_window.driver().resetRunResults(chart); });
}

// ---- acLoadTS

void EditorActions::loadTradingSystem()
{
    ChartDocument* document = m_window.currentDocument();
    if (document == nullptr)
        return;
    core::Workbench& workbench = m_window.workbench();
    core::Chart& chart = document->chart();
    workbench.loopRunning = false;
    core::TradingSystemHooks& hooks = m_window.tradingSystemHooks();
    core::TradingSystemDocument& tradingSystem = hooks.documentOf(chart);
    // Brings the trading-system document up to date with the chart first, so the load action
    // starts from the chart's present state and not from an older copy.
    core::collectTradingSystem(chart, tradingSystem);
    core::TradingSystemEnvironment environment;
    environment.scriptsPath = workbench.settings.scriptsPath;
    environment.programFolder = workbench.programFolder;
    environment.programIni = m_window.programIni().toStdString();
    environment.createBackup = workbench.settings.createBackup;
    // Finds the largest layer count among the other charts. With 2 and 5 on the others and 7 on
    // this one the result is 5; with no other chart it stays 0.
    int others = 0;
    for (const auto& other : workbench.charts())
        if (other.get() != &chart)
            others = std::max(others, other->layersCount);
    ApplyingCompiler compiler(workbench, chart, tradingSystem);
    m_ui.setParent(&m_window);
    (void)core::loadTradingSystemAction(tradingSystem, compiler, workbench.desk.layers, others, environment,
                                        chart.caption, m_ui);
    // The load action works on the document's modified flag, while the rest of the program reads
    // the chart's, so the value is copied back.
    chart.tsModified = tradingSystem.modified;
    document->markChanged(ChartDocument::All);
    if (ProfileDialog* profile = profileOf(document))
        profile->fill();
}

// ---- acConfig

void EditorActions::configure()
{
    // The file is read again before each showing, so the dialog starts from the stored settings
    // and not from edits left over from last time.
    m_settings->loadSettings();
    m_settings->exec();
    m_window.actions().action("acFirst")->trigger();
}

void EditorActions::applyInfoColour()
{
    // The colour comes from the workbench's settings, not from the dialog, so the settings must
    // already hold the new value when the signal arrives.
    const std::int64_t value = m_window.workbench().settings.infoBkColor;
    const QColor colour = ColorBox::toColor(value);
    for (const char* name : { "Edit3", "Currency" }) {
        if (auto* field = m_window.findChild<QLabel*>(QString::fromLatin1(name))) {
            QPalette palette = field->palette();
            // A label paints no background of its own by default, so it needs both the Window
            // colour and automatic filling. The log views below take their background from Base
            // instead.
            palette.setColor(QPalette::Window, colour);
            field->setPalette(palette);
            field->setAutoFillBackground(true);
        }
    }
    // Only this main window's windows: another one's (a closed monitor not deleted yet, a test's
    // window of another workbench) may show a workbench that is gone.
    for (ChartWindow* chartWindow : m_window.chartWindows()) {
        for (LogView* log : chartWindow->findChildren<LogView*>()) {
            QPalette palette = log->palette();
            palette.setColor(QPalette::Base, colour);
            log->setPalette(palette);
        }
    }
    if (DebugMonitor* monitor = m_window.results().monitor())
        monitor->applyInfoColour();
    m_window.results().journal().applyInfoColour();
    for (auto& [document, profile] : m_profiles)
        if (profile)
            profile->setInfoColour(value);
    // Every chart takes the colour with its next picture (its log, rate-step and compression
    // fields and the canvas follow the settings on a repaint).
    for (ChartDocument* document : m_window.documents())
        document->markChanged(ChartDocument::Candles);
}

// ---- the profile dialogs

ProfileDialog* EditorActions::profileOf(ChartDocument* document)
{
    // Null is a valid argument and gives null, so callers can pass the current document unchecked.
    // The lookup uses find, which adds no empty entry for an unknown document.
    if (document == nullptr)
        return nullptr;
    auto it = m_profiles.find(document);
    return it != m_profiles.end() ? it->second.data() : nullptr;
}

ProfileDialog& EditorActions::ensureProfile(ChartDocument& document)
{
    if (ProfileDialog* existing = profileOf(&document))
        return *existing;
    core::Chart& chart = document.chart();
    core::TradingSystemDocument& tradingSystem = m_window.tradingSystemHooks().documentOf(chart);
    // The target holds addresses inside the chart and its trading-system document, not copies, so
    // the dialog edits them in place. They must stay valid until documentClosing detaches the
    // dialog.
    ProfileTarget target;
    target.profile = &chart.profile;
    target.coding = &chart.coding;
    target.signals = &chart.signals;
    target.parameters = &tradingSystem.settings.parameters;
    target.chart = &chart;
    target.infoColour = m_window.workbench().settings.infoBkColor;
    auto* profile = new ProfileDialog(target, &m_window);
    ChartDocument* doc = &document;
    profile->onRepaintChart = [doc] { doc->markChanged(ChartDocument::Candles); };
    profile->onRefreshMonitor = [doc] { doc->markChanged(ChartDocument::Monitor); };
    profile->onTradingSystemModified = [doc] { doc->chart().tsModified = true; };
    // Edited parameters are also published to the chart's trading state, which does not read them
    // from the document by itself.
    profile->onParametersChanged
        = [doc, &tradingSystem] { core::publishParameters(doc->chart().trading, tradingSystem.settings.parameters); };
    profile->onPanelVisible = [this, doc](bool visible) {
        if (ChartWindow* window = m_window.windowOf(doc))
            window->toolbarArea()->setVisible(visible);
    };
    profile->onFirstCandle = [this] { m_window.actions().action("acFirst")->trigger(); };
    profile->onActivated = [this, doc] {
        // The window's activated signal is sent only if this chart is not current yet, so
        // activating the dialog of the current chart causes no needless switch. Detached documents
        // are left alone.
        if (!doc->detached() && m_window.workbench().currentChart() != &doc->chart())
            if (ChartWindow* window = m_window.windowOf(doc))
                Q_EMIT window->activated();
    };
    profile->onOptimise = [this, doc] { optimise(*doc); };
    profile->onStopOptimisation = [this, doc] {
        // One optimisation exists for the whole window, so the request counts only if it belongs
        // to this dialog's chart; a search on another chart goes on.
        if (m_optimisation && &m_optimisation->document() == doc)
            m_optimisation->stop();
    };
    profile->onGenerate = [this, doc] { generate(*doc); };
    profile->onMakeDefault = [this, doc, &tradingSystem] {
        // The file is loaded first so that its other sections survive the save; if loading fails,
        // nothing is written. The chart's state is then collected, so the stored trading-system
        // settings are the current ones.
        core::IniFile ini(m_window.programIni().toStdString());
        if (auto loaded = ini.load(); !loaded) {
            m_window.showError(QString::fromStdString(loaded.error().message));
            return;
        }
        core::collectTradingSystem(doc->chart(), tradingSystem);
        core::makeDefaultProfile(ini, doc->chart().profile, [&tradingSystem](core::IniFile& file) {
            core::writeTSSettings(file, tradingSystem.settings, core::SettingsOwner::NoChart);
        });
        if (auto saved = ini.save(); !saved)
            m_window.showError(QString::fromStdString(saved.error().message));
        m_window.workbench().defaultProfile = doc->chart().profile;
    };
    // The period may have been edited in the dialog, so the timer is set up again when it closes.
    connect(profile, &ProfileDialog::closed, this, [this, doc] { initTimer(*doc); });
    m_profiles[&document] = profile;
    return *profile;
}

void EditorActions::documentOpened(ChartDocument* document)
{
    if (document == nullptr)
        return;
    ensureProfile(*document);
    initTimer(*document);
}

void EditorActions::documentClosing(ChartDocument* document)
{
    // The search is asked to stop before the dialog goes. The dialog is then detached at once,
    // because deleteLater leaves it alive until the event loop runs, when the chart its target
    // points to may be gone.
    if (m_optimisation && &m_optimisation->document() == document)
        m_optimisation->stop();
    if (ProfileDialog* profile = profileOf(document)) {
        profile->detach();
        profile->deleteLater();
    }
    m_profiles.erase(document);
}

void EditorActions::showProfile()
{
    // A checkable action toggles itself when triggered, so the mark is taken off again, even if
    // there is no document to show.
    if (QAction* action = m_window.actions().find("acCandlesProfile"))
        action->setChecked(false);
    ChartDocument* document = m_window.currentDocument();
    if (document == nullptr)
        return;
    ProfileDialog& profile = ensureProfile(*document);
    core::Chart& chart = document->chart();
    // The dialog lives as long as its chart and is only hidden in between, so everything it shows
    // is refreshed before each showing.
    profile.fill();
    profile.setOptimising(chart.optimising);
    profile.setInfoColour(m_window.workbench().settings.infoBkColor);
    profile.setFiles(QString::fromStdString(chart.historyFileName), QString::fromStdString(chart.scriptFileName));
    profile.show();
    profile.raise();
    profile.activateWindow();
}

void EditorActions::editDefaultProfile()
{
    const std::string path = m_window.programIni().toStdString();
    core::IniFile ini(path);
    if (auto loaded = ini.load(); !loaded) {
        m_window.showError(QString::fromStdString(loaded.error().message));
        return;
    }
    // The dialog edits these local copies. The target has no chart, so none of the chart callbacks
    // are installed.
    core::HistoryProfile profile;
    core::readProfile(ini, core::kProgramConfigSection, profile);
    core::TradingSystemSettings settings;
    (void)core::readTSSettings(ini, settings, core::SettingsOwner::NoChart);
    ProfileTarget target;
    target.profile = &profile;
    target.coding = &settings.coding;
    target.signals = &settings.signals;
    target.parameters = &settings.parameters;
    target.infoColour = m_window.workbench().settings.infoBkColor;
    ProfileDialog dialog(target, m_settings);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.exec();
    // Unfinished parameter edits must be taken into the settings before they are written. The
    // result of exec() is not tested, so the edits are stored however the dialog was closed.
    dialog.completeParameters();
    // The file is read again after the dialog, since it may have been written while the dialog was
    // open. Only the profile and trading-system settings are then replaced in the newer contents.
    core::IniFile after(path);
    (void)after.load();
    core::writeProfile(after, core::kProgramConfigSection, profile);
    core::writeTSSettings(after, settings, core::SettingsOwner::NoChart);
    if (auto saved = after.save(); !saved)
        m_window.showError(QString::fromStdString(saved.error().message));
    m_window.workbench().defaultProfile = profile;
}

// ---- the profile's buttons

void EditorActions::optimise(ChartDocument& document)
{
    // Events are processed during a search, so the button can be pressed again, on this chart or
    // another; a second search is refused until the first is finished.
    if (m_optimisation)
        return;
    // The member is set before run() starts, because the dialog's stop button and documentClosing
    // find the running search through it. Resetting it afterwards permits the next one.
    m_optimisation = std::make_unique<Optimisation>(*this, document);
    m_optimisation->run();
    m_optimisation.reset();
}

void EditorActions::generate(ChartDocument& document)
{
    core::Chart& chart = document.chart();
    // The generator drives the window through these three steps, which keeps the core code free of
    // any knowledge of the driver or the views.
    core::RandomHistoryActions actions;
    actions.goToFirst = [this] { m_window.driver().first(); };
    actions.positionChart = [&document] { document.markChanged(ChartDocument::All); };
    actions.loop = [this] { m_window.driver().runLoop(core::LoopKind::Loop); };
    // Filled inside runAction and tested right after it, so the action has to be complete when
    // runAction returns.
    core::Result<void> generated;
    m_window.runAction([&] { generated = core::generateRandomHistory(chart, core::clockSeed(), actions); });
    if (!generated)
        m_window.showError(QString::fromStdString(generated.error().message));
    document.markChanged(ChartDocument::All);
}

// InitTimer: the chart's auto-update period from its profile; the main window runs the timers.
void EditorActions::initTimer(ChartDocument& document)
{
    if (document.detached())
        return;
    // The chart's own auto-update state is set first, because the window's timers are then brought
    // into line with it.
    core::RunDriver::startAutoUpdate(document.chart());
    m_window.syncAutoUpdateTimers();
}

} // namespace kestrelon::gui
