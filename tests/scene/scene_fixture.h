// Scenes built with the writer, read and prepared on a null device made current, in a
// scratch show folder (data/ holds the image fixtures) that is the working directory.
#pragma once
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "effects/scene/scene_load.h"
#include "resources/buffers/buffer_registry.h"
#include "resources/data/data_access.h"
#include "resources/textures/texture_library.h"
#include "scene/scene_list.h"
#include "scene/y3d_reader.h"
#include "scene/y3d_writer.h"
#include "tests/script/null_device_fixture.h"

class SceneFixture : public ::testing::Test {
public:
    void SetUp() override {
        namespace fs = std::filesystem;
        folder_ = fs::temp_directory_path() / ("scene-test-" + std::to_string(::getpid()));
        fs::create_directories(folder_ / "data");
        const fs::path fixtures = fs::path(DEMO_SOURCE_DIR) / "tests/resources/fixtures";
        for (const char* name : {"colour.png", "grey.png", "blue.png"})
            fs::copy_file(fixtures / name, folder_ / "data" / name);
        previous_ = fs::current_path();
        fs::current_path(folder_);
        control().setCallCapacity(1 << 16);
    }
    void TearDown() override {
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(folder_);
    }

    // A root group chunk holding what `body` writes, read and prepared as the loader does.
    Y3dScene* build(const std::function<void(Y3dWriter&)>& body, const std::string& name = "t") {
        Y3dWriter w;
        w.begin(y3d::TAG_GROUP);
        body(w);
        w.end();
        Y3dReader reader;
        auto scene = reader.read(w.bytes().data(), w.bytes().size());
        EXPECT_EQ(reader.damage(), "");
        scene->name = name;
        Y3dScene* s = scenes_.append(std::move(scene));
        prepareScene(s, buffers_, textures_, device());
        return s;
    }

    void writeFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        Y3dWriter w;
        w.raw(bytes.data(), bytes.size());
        ASSERT_TRUE(w.writeFile((folder_ / "data" / name).string()));
    }

    IDirect3DDevice8* device() { return null_.device(); }
    NullDeviceControl& control() { return null_.control(); }

    NullDeviceHolder null_;
    BufferRegistry buffers_;
    DataSource data_;
    TextureLibrary textures_{data_};
    SceneList scenes_;
    std::filesystem::path folder_, previous_;
};

// Positions of quad vertices in a mesh of a scene under test.
inline std::vector<Y3dVertex> squareVertices(float half, float z = 0) {
    return {{-half, -half, z, 0, 0, -1, 0, 1}, {-half, half, z, 0, 0, -1, 0, 0},
            {half, half, z, 0, 0, -1, 1, 0}, {half, -half, z, 0, 0, -1, 1, 1}};
}
// Clockwise seen from -z once the reader has swapped the first two corners.
inline std::vector<Y3dTriangle> squareTriangles() { return {{1, 0, 2}, {2, 0, 3}}; }

inline void expectMatrixNear(const D3DMATRIX& got, const D3DMATRIX& want, float tolerance,
                             const std::string& what) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(got.m[r][c], want.m[r][c], tolerance) << what << " [" << r << "][" << c << "]";
}
