// The studio panel the player shows under the show's picture in development mode: the
// player installs one (app/studio), the tools never do, so that the application object
// itself needs no drawing toolkit.
#pragma once

class DemoApp;

class DemoStudio {
public:
    virtual ~DemoStudio() = default;
    // Once a frame, before the frame's show time is read: the panel's input, scrubbing and
    // edits, so that the frame's picture shows them.
    virtual void frame(DemoApp& app) = 0;
    // After every load of the script: the layers and their tracks are new.
    virtual void loaded(DemoApp& app) = 0;
};
