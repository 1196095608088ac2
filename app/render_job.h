// "Render…" in the window: the final render of the design on screen by the chaos game on background
// threads, in rounds, so that the window keeps drawing, the panel shows how far it has come, and a
// cancel stops it. The picture is the final render's (quorrin-render --quality): the field's palette
// and tone for a design with the field's look seen from straight above, Quorrin's grey through the
// camera otherwise; written whole, or not at all, as the next free renderNNN.png.
#pragma once
#include <string>

struct renderRequest {
    int width = 1000, height = 800;
    double samplesPerPixel = 100;
};

// Starts the render of the design as it is now; false with the reason (one is running, the size or
// quality is out of range, the memory would not hold it).
bool startRenderJob(const renderRequest& request, std::string& message);
void cancelRenderJob();
bool renderJobRunning();
// The panel's line: "" before any render, then its progress and time left, what it wrote, or why not.
std::string renderJobStatus();
// Waits for a render to end (the tests; the program's exit).
void waitForRenderJob();
