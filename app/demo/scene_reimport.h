// Development mode: a scene made by y3d-import names its source (y3d_import_record.h); when
// the source changes, the import runs again in the scene's folder with the options it had,
// and the new scene file is then noticed like any edited scene.
#pragma once
#include <string>
#include <vector>

struct SceneImport {
    std::string scenePath;   // the scene file, as the watcher watches it ("data/s.y3d")
    std::string sourcePath;  // its source, as seen from the show's folder
    std::string folder;      // the scene file's folder, where the import runs
    std::vector<std::string> arguments;  // y3d-import's whole argument list after its name
};

// The import that made the scene file at `scenePath`, when its record names one.
bool sceneImportOf(const std::string& scenePath, SceneImport& out);

// Runs the import (the program DEMO_Y3D_IMPORT names, else y3d-import beside this program,
// else y3d-import on the PATH) and waits for it; prints one line saying what it does and,
// when the import fails, its exit status. True when it exited 0.
bool runSceneImport(const SceneImport& job);
