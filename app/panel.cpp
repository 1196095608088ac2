#include "app/panel.h"
#include "app/refinement.h"
#include "app/render_job.h"
#include "app/camera.h"
#include "app/commands.h"
#include "app/design_files.h"
#include "app/frame_loop.h"
#include "app/panel_input.h"
#include "app/tuning_run.h"
#include "app/undo.h"
#include "app/settings.h"
#include "render/view_level.h"
#include "app/window.h"
#include "ifs/design.h"
#include "ifs/field_palette.h"
#include "ifs/field_variations.h"
#include "ifs/ifs_list.h"
#include "ifs/presets.h"
#include "measure/attractor_centre.h"
#include <GL/glew.h>
#include <GL/freeglut.h>
#include <imgui.h>
#include <pugixml.hpp>
#include <backends/imgui_impl_glut.h>
#include <backends/imgui_impl_opengl2.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unistd.h>
#include <vector>

static int mainWindow = 0, panelWindow = 0;
static int framesToDraw = 0;
// Clamps an integer control's value into its limits; true when it had to.
static bool clampToLimits(int& value, int lo, int hi) {
    int clamped = std::clamp(value, lo, hi);
    bool changed = clamped != value;
    value = clamped;
    return changed;
}

void togglePanel() {
    static bool hidden = false;
    int current = glutGetWindow();
    glutSetWindow(panelWindow);
    hidden = !hidden;
    if (hidden)
        glutHideWindow();
    else
        glutShowWindow();
    glutSetWindow(current);
    glutPostWindowRedisplay(mainWindow);
}

static bool controlActive = false;
bool panelBusy() { return controlActive; }

void redrawMain() {
    if (mainWindow)
        glutPostWindowRedisplay(mainWindow);
    else
        glutPostRedisplay();
}

void refreshPanel() {
    if (panelWindow) glutPostWindowRedisplay(panelWindow);
}

// Events settle over a few frames: hover states, releases, the scroll position.
static void drawMoreFrames() {
    framesToDraw = 3;
    glutPostRedisplay();
}

namespace controls {

bool changed = false;

// An integer spinner: +/- steps of 1, typed values taken on Enter, limits (when lo <= hi) clamp.
void intSpinner(const char* label, int& v, int lo = 1, int hi = 0) {
    if (ImGui::InputInt(label, &v, 1, 1, ImGuiInputTextFlags_EnterReturnsTrue)) changed = true;
    if (lo <= hi && clampToLimits(v, lo, hi)) changed = true;
}

// A float spinner: drag to change by about 1% of the value, double-click or Ctrl+click to type.
void floatSpinner(const char* label, float& v) {
    float speed = std::max(std::fabs(v) * 0.01f, 0.001f);
    if (ImGui::DragFloat(label, &v, speed, 0.0f, 0.0f, "%.4f")) changed = true;
}

void checkbox(const char* label, int& v) {
    bool b = v != 0;
    if (ImGui::Checkbox(label, &b)) {
        v = b;
        changed = true;
    }
}

bool rollout(const char* label) { return ImGui::CollapsingHeader(label, ImGuiTreeNodeFlags_DefaultOpen); }

} // namespace controls

// A map's name in its header: its variation, or the field's sum of them.
static std::string mapName(const xForm& m) {
    if (!m.isFieldMap()) return m.selected().getName();
    std::string name;
    for (const fieldTerm& t : m.terms)
        name += (name.empty() ? "" : "+") + std::string(fieldVariations[size_t(t.variation)].name);
    return name.size() > 60 ? name.substr(0, 57) + "..." : name;
}

// A double through a float spinner.
static void doubleSpinner(const char* label, double& v) {
    float f = float(v);
    bool before = controls::changed;
    controls::changed = false;
    controls::floatSpinner(label, f);
    if (controls::changed) v = f;
    controls::changed = controls::changed || before;
}

// A map's affine part: the images of the unit vectors and the translation.
static void affineControls(xForm& m) {
    using namespace controls;
    floatSpinner("X.X", m.X.x);
    floatSpinner("X.Y", m.X.y);
    floatSpinner("Y.X", m.Y.x);
    floatSpinner("Y.Y", m.Y.y);
    floatSpinner("O.X", m.O.x);
    floatSpinner("O.Y", m.O.y);
}

// The field's map: its affine part as for Quorrin's maps, then each variation of its sum with its weight
// and parameters (a button removes it; the last one stays), one to add, the post transform, the colour.
static void fieldMapControls(xForm& m) {
    using namespace controls;
    floatSpinner("Weight", m.weight);
    affineControls(m);
    for (size_t j = 0; j < m.terms.size(); j++) {
        fieldTerm& t = m.terms[j];
        const fieldVariation& v = fieldVariations[size_t(t.variation)];
        ImGui::PushID(int(j));
        doubleSpinner(v.name, t.weight);
        if (m.terms.size() > 1) {
            ImGui::SameLine();
            if (ImGui::SmallButton("x")) {
                m.terms.erase(m.terms.begin() + long(j));
                changed = true;
                ImGui::PopID();
                break;
            }
        }
        for (size_t p = 0; p < v.params.size() && p < t.params.size(); p++)
            doubleSpinner(("  " + v.params[p]).c_str(), t.params[p]);
        ImGui::PopID();
    }
    if (ImGui::BeginCombo("Add variation", "")) {
        for (size_t v = 0; v < fieldVariations.size(); v++)
            if (ImGui::Selectable(fieldVariations[v].name)) {
                m.terms.push_back({int(v), 0.5, fieldVariations[v].defaults});
                changed = true;
            }
        ImGui::EndCombo();
    }
    int post = m.hasPost;
    checkbox("Post transform", post);
    m.hasPost = post;
    if (m.hasPost) {
        const char* names[6] = {"post X.X", "post X.Y", "post Y.X", "post Y.Y", "post O.X", "post O.Y"};
        for (int c = 0; c < 6; c++) floatSpinner(names[c], m.post[size_t(c)]);
    }
    floatSpinner("Colour", m.color);
    floatSpinner("Colour speed", m.colorSpeed);
}

// The palette as a strip of its 256 colours, the panel's width.
static void paletteStrip(const fieldPalette& palette) {
    ImVec2 at = ImGui::GetCursorScreenPos();
    float width = ImGui::GetContentRegionAvail().x, height = 16, step = width / 256;
    ImDrawList* draw = ImGui::GetWindowDrawList();
    for (int i = 0; i < 256; i++) {
        const std::array<double, 3>& c = palette.colours[size_t(i)];
        draw->AddRectFilled(ImVec2(at.x + i * step, at.y),
                            ImVec2(at.x + (i + 1) * step + 0.5f, at.y + height),
                            ImGui::GetColorU32(ImVec4(float(c[0]), float(c[1]), float(c[2]), 1)));
    }
    ImGui::Dummy(ImVec2(width, height));
}

// The field's palette and tone of the design: what the field's renderers and the final render draw with,
// and what Save writes. Closed at start-up, and last, so that the rows above keep their places.
static void fieldLookControls() {
    using namespace controls;
    if (!ImGui::CollapsingHeader("Field colour and tone")) return;
    ImGui::TextWrapped(
        "The palette and tone of the field's renderers and of the final render "
        "(quorrin-render --quality); Save keeps them. The window draws them in the refined "
        "picture, and through the texture iteration with \"Conserve mass\" and \"Field tone\".");
    int on = hasDesignLook;
    checkbox("Palette and tone", on);
    hasDesignLook = on != 0;
    if (!hasDesignLook) return;
    fieldLook& look = designLook;
    paletteStrip(look.palette);
    static int number = 0;
    static float hue = 0;
    if (access(paletteLibraryPath, R_OK) == 0) {
        intSpinner("Library no.", number, 0, 700);
        floatSpinner("Hue", hue);
        if (ImGui::Button("Use the library's palette")) {
            pugi::xml_document doc;
            pugi::xml_node flame = doc.append_child("flame");
            flame.append_attribute("palette") = number;
            flame.append_attribute("hue") = hue;
            std::vector<std::string> notes;
            look.palette = readFieldPalette(flame, notes);
            panelStatus =
                notes.empty() ? "Palette " + std::to_string(number) + " of the library" : notes.front();
            changed = true;
        }
    } else {
        ImGui::TextWrapped("No palette library (%s; Debian's flam3-palettes package has it)",
                           paletteLibraryPath);
    }
    doubleSpinner("Brightness", look.brightness);
    doubleSpinner("Gamma", look.gamma);
    doubleSpinner("Gamma thresh", look.gammaThreshold);
    doubleSpinner("Vibrancy", look.vibrancy);
    doubleSpinner("Highlight", look.highlightPower);
    doubleSpinner("Filter radius", look.filter); // the spatial filter, in pixels
    float background[3] = {float(look.background[0]), float(look.background[1]), float(look.background[2])};
    if (ImGui::ColorEdit3("Background", background)) {
        for (int k = 0; k < 3; k++) look.background[k] = background[k];
        changed = true;
    }
    limitLook(look);
}

// While a render runs, the panel is drawn again four times a second for its progress.
static void refreshWhileRendering(int) {
    refreshPanel();
    if (renderJobRunning()) glutTimerFunc(250, refreshWhileRendering, 0);
}

// "Render...": the final render of the design on screen, at a size and quality of its own, on background
// threads, with its progress and a cancel. Closed at start-up, and last.
static void renderControls() {
    using namespace controls;
    if (!ImGui::CollapsingHeader("Render...")) return;
    static renderRequest request;
    intSpinner("Width", request.width, 1, 16384);
    intSpinner("Height", request.height, 1, 16384);
    doubleSpinner("Samples/pixel", request.samplesPerPixel);
    if (!renderJobRunning()) {
        if (ImGui::Button("Render")) {
            std::string message;
            startRenderJob(request, message);
            panelStatus = message;
            glutTimerFunc(250, refreshWhileRendering, 0);
        }
    } else if (ImGui::Button("Cancel")) {
        cancelRenderJob();
    }
    std::string line = renderJobStatus();
    if (!line.empty()) ImGui::TextWrapped("%s", line.c_str());
}

std::string panelStatus = "A flame file, or a PNG that Quorrin saved; relative to the working folder.";

static void drawControls() {
    using namespace controls;
    // After an open the number is the last preset's, and + or - steps from it; the label says so.
    intSpinner(openedDesignShown ? "Preset (file)###Preset" : "Preset###Preset", presetIndex, 0,
               presetCount - 1);
    if (openedDesignShown && ImGui::IsItemHovered())
        ImGui::SetTooltip("The design on screen was opened from a file; + and - step from this preset");
    checkbox("Animate", animate);
    floatSpinner("Camera.z", cameraPos.z);
    checkbox("Tune SNR", tuneRequested);
    tuningProgress tp = tuningState();
    if (tp.running)
        ImGui::TextWrapped("tuning: %d evaluations, searching %s; best %.2f dB (%.2f at the start)",
                           tp.evaluations, tp.coordinate >= 0 ? tunedSettingLabel(tp.coordinate) : "-",
                           tp.bestSnr, tp.startSnr);
    checkbox("Save Image", saveImage);
    checkbox("Save SNR", saveSnr);
    if (rollout("Rendering")) {
        for (const settingRow& row : settingRows) {
            if (row.real)
                floatSpinner(row.label, *row.real(rendering));
            else if (row.lo == 0 && row.hi == 1)
                checkbox(row.label, *row.whole(rendering));
            else
                intSpinner(row.label, *row.whole(rendering), row.lo, upperLimit(row, rendering));
            // The texture's finest texels at the attractor's mass: the plane frame is a squeeze about
            // (tex X, tex Y), and a preset framed about the origin wastes them on empty plane.
            if (row.real && row.real(rendering) == &texparams.y &&
                ImGui::Button("Fit texture to attractor")) {
                vec2 centre;
                if (attractorCentre(xFormList, centre)) {
                    texparams.x = centre.x;
                    texparams.y = centre.y;
                    changed = true;
                }
            }
        }
    }
    bool listEnded = false; // the list ends at the first slot whose weight is not above 0
    for (int k = 0; k < panelMapCount; k++) {
        xForm& m = panelMaps[k];
        listEnded = listEnded || !(m.weight > 0);
        bool off = listEnded && m.weight > 0;
        // The name beside the number at all times; the ID after ### keeps the group open as it changes.
        char label[160];
        std::snprintf(label, sizeof label, "Map %d: %s%s###map%d", k, mapName(m).c_str(), off ? " (off)" : "",
                      k);
        ImGui::PushID(k);
        if (off) ImGui::PushStyleVar(ImGuiStyleVar_Alpha, 0.45f);
        bool open = rollout(label);
        if (off && ImGui::IsItemHovered())
            ImGui::SetTooltip("Off: a map above has a weight of 0, which ends the list");
        if (open && m.isFieldMap()) {
            fieldMapControls(m);
        } else if (open) {
            intSpinner("Variation", m.variationIndex, 0, variationCount - 1);
            floatSpinner("Weight", m.weight);
            floatSpinner("Scale", m.wvar);
            affineControls(m);
        }
        if (off) ImGui::PopStyleVar();
        ImGui::PopID();
    }
    if (rollout("View")) {
        if (ImGui::Button("Reset view (r)")) {
            resetCamera();
            changed = true;
        }
        ImGui::SameLine();
        if (ImGui::Button("Hide panel (h)")) togglePanel();
        if (ImGui::Button("Undo (Ctrl+Z)")) undoEdit();
        ImGui::SameLine();
        if (ImGui::Button("Redo (Ctrl+Y)")) redoEdit();
        checkbox("Refine when still", refineWhenStill);
        // Off unless chosen: on the presets it is not plainly the better picture (bench/view_level.sh).
        ImGui::TextUnformatted("View level:");
        for (int f = 0; f <= 2; f++) {
            ImGui::SameLine();
            if (ImGui::RadioButton(f == 0 ? "off" : f == 1 ? "1x" : "2x", &viewLevel, f)) glutPostRedisplay();
        }
        if (viewLevel && !viewLevelNote().empty()) ImGui::TextUnformatted(viewLevelNote().c_str());
        // What is on screen, on one line that never wraps, so that no row below it moves.
        std::string drawing = iterationProgress();
        ImGui::TextUnformatted((drawing.empty() ? refinementStatus() : drawing).c_str());
    }
    if (rollout("Design file")) {
        static char path[1024] = "design.flame";
        static std::string shownPath; // the field follows the design's file whenever that changes
        if (designPath != shownPath) {
            shownPath = designPath;
            std::snprintf(path, sizeof path, "%s", designPath.c_str());
        }
        bool entered = ImGui::InputText("File", path, sizeof path, ImGuiInputTextFlags_EnterReturnsTrue);
        if ((ImGui::Button("Open") || entered) && openDesign(path, panelStatus)) changed = true;
        ImGui::SameLine();
        if (ImGui::Button("Save")) saveDesignChecked(path, panelStatus);
        // A box of four lines: a long message scrolls inside it instead of moving or leaving the panel.
        ImGui::BeginChild("status", ImVec2(0, 4 * ImGui::GetTextLineHeightWithSpacing()), false);
        ImGui::TextWrapped("%s", panelStatus.c_str());
        ImGui::EndChild();
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", panelStatus.c_str());
    }
    fieldLookControls();
    renderControls();
}

static void displayPanel() {
    panelEvent pressed;
    bool moreEvents = feedPanelEvents(pressed);
    ImGui_ImplOpenGL2_NewFrame();
    ImGui_ImplGLUT_NewFrame();

    ImGuiIO& io = ImGui::GetIO();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(io.DisplaySize);
    ImGui::Begin("Quorrin panel", nullptr,
                 ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings);
    ImGui::PushItemWidth(ImGui::GetWindowWidth() * 0.55f);
    controls::changed = false;
    drawControls();
    ImGui::PopItemWidth();
    controlActive = ImGui::IsAnyItemActive();
    // A key pressed over the panel is a shortcut unless a field is being typed into: there it is the
    // field's own.
    if (pressed.what == panelEvent::key && !io.WantTextInput)
        runShortcut((unsigned char)pressed.code, pressed.modifiers, true);
    ImGui::End();
    ImGui::Render();

    glViewport(0, 0, int(io.DisplaySize.x), int(io.DisplaySize.y));
    glClearColor(0.12f, 0.12f, 0.14f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL2_RenderDrawData(ImGui::GetDrawData());
    glutSwapBuffers();

    if (controls::changed) glutPostWindowRedisplay(mainWindow);
    noteEdits(controlActive);
    if (moreEvents) framesToDraw = std::max(framesToDraw, 2);
    if (framesToDraw > 0) {
        framesToDraw--;
        glutPostRedisplay();
    }
}

// Every event over the panel waits in the queue for its frame. The main window has lost the pointer or
// the keyboard then, so whatever it held is let go.
static void queued(panelEvent e) {
    releaseHeldInput();
    queuePanelEvent(e);
    drawMoreFrames();
}
static void panelMouse(int button, int state, int x, int y) {
    queued({panelEvent::button, button, state == GLUT_DOWN, x, y, glutGetModifiers()});
}
static void panelMotion(int x, int y) { queued({panelEvent::motion, 0, false, x, y, 0}); }
static void panelWheel(int, int dir, int x, int y) { queued({panelEvent::wheel, dir, false, x, y, 0}); }
static void panelKeyboard(unsigned char c, int x, int y) {
    queued({panelEvent::key, c, true, x, y, glutGetModifiers()});
}
static void panelKeyboardUp(unsigned char c, int x, int y) {
    queued({panelEvent::keyUp, c, false, x, y, glutGetModifiers()});
}
static void panelSpecial(int key, int x, int y) {
    queued({panelEvent::special, key, true, x, y, glutGetModifiers()});
}
static void panelSpecialUp(int key, int x, int y) {
    queued({panelEvent::specialUp, key, false, x, y, glutGetModifiers()});
}
static void panelReshape(int w, int h) {
    ImGui_ImplGLUT_ReshapeFunc(w, h);
    drawMoreFrames();
}

// The panel keeps the window's full height; the drawing keeps the whole window.
static void reshapeMain(int w, int h) {
    if (clampToDrawable(w, h)) {
        glutReshapeWindow(w, h); // comes back here with the size that can be drawn
        return;
    }
    glViewport(0, 0, w, h);
    glutSetWindow(panelWindow);
    glutReshapeWindow(panelWidth, h);
    glutSetWindow(mainWindow);
    redrawTwice();
    refreshPanel();
}

void createPanel(int window) {
    mainWindow = window;
    glutReshapeFunc(reshapeMain);
    panelWindow = glutCreateSubWindow(mainWindow, 0, 0, panelWidth, glutGet(GLUT_WINDOW_HEIGHT));
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr; // the program keeps no files of its own
    ImGui::StyleColorsDark();
    ImGui_ImplGLUT_Init();
    ImGui_ImplOpenGL2_Init();
    // The backend keeps one global state, so its callbacks go on the panel alone.
    glutDisplayFunc(displayPanel);
    glutReshapeFunc(panelReshape);
    glutMouseFunc(panelMouse);
    glutMotionFunc(panelMotion);
    glutPassiveMotionFunc(panelMotion);
    glutMouseWheelFunc(panelWheel);
    glutKeyboardFunc(panelKeyboard);
    glutKeyboardUpFunc(panelKeyboardUp);
    glutSpecialFunc(panelSpecial);
    glutSpecialUpFunc(panelSpecialUp);
    glutSetWindow(mainWindow);
}
