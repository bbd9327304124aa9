// Formats other than glTF and OBJ: files made in tools whose up axis is z (Collada declares
// it in the asset, FBX in its global settings) stand upright in the player; a Collada
// reflective texture becomes the reflection map.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/import/import_helpers.h"

namespace importtest {
namespace {

// Node "tri" moved 5 up (z), holding a triangle with corners 1 right, 3 back (y, away from
// the front view) and 2 up.
const char kColladaZUp[] = R"(<?xml version="1.0" encoding="utf-8"?>
<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">
  <asset><unit name="meter" meter="1"/><up_axis>Z_UP</up_axis></asset>
  <library_geometries><geometry id="g" name="g"><mesh>
    <source id="p"><float_array id="pa" count="9">1 0 0 0 3 0 0 0 2</float_array>
      <technique_common><accessor source="#pa" count="3" stride="3"><param name="X" type="float"/>
        <param name="Y" type="float"/><param name="Z" type="float"/></accessor></technique_common></source>
    <vertices id="v"><input semantic="POSITION" source="#p"/></vertices>
    <triangles count="1"><input semantic="VERTEX" source="#v" offset="0"/><p>0 1 2</p></triangles>
  </mesh></geometry></library_geometries>
  <library_visual_scenes><visual_scene id="s"><node id="tri" name="tri"><translate>0 0 5</translate>
    <instance_geometry url="#g"/></node></visual_scene></library_visual_scenes>
  <scene><instance_visual_scene url="#s"/></scene>
</COLLADA>
)";

// The same triangle and translation as in the Collada text. Axes are numbered 0 to 2 for x, y, z:
// up is +z (2, 1), the front is -y (1, -1) and x stays x. A negative index ends a polygon and
// stands for -index - 1, so the -3 is vertex 2. The connections hang the geometry (100) on the
// model (200) and the model on the scene's root, which has id 0; without them the triangle would
// belong to no node.
const char kFbxZUp[] = R"(; FBX 7.4.0 project file
FBXHeaderExtension:  {
	FBXHeaderVersion: 1003
	FBXVersion: 7400
}
GlobalSettings:  {
	Version: 1000
	Properties70:  {
		P: "UpAxis", "int", "Integer", "",2
		P: "UpAxisSign", "int", "Integer", "",1
		P: "FrontAxis", "int", "Integer", "",1
		P: "FrontAxisSign", "int", "Integer", "",-1
		P: "CoordAxis", "int", "Integer", "",0
		P: "CoordAxisSign", "int", "Integer", "",1
	}
}
Objects:  {
	Geometry: 100, "Geometry::g", "Mesh" {
		Vertices: *9 {
			a: 1,0,0,0,3,0,0,0,2
		}
		PolygonVertexIndex: *3 {
			a: 0,1,-3
		}
	}
	Model: 200, "Model::tri", "Mesh" {
		Version: 232
		Properties70:  {
			P: "Lcl Translation", "Lcl Translation", "", "A",0,0,5
		}
	}
}
Connections:  {
	C: "OO",200,0
	C: "OO",100,200
}
)";

// Both texts describe the same scene, so a single list of expected corners serves for the two
// formats.
TEST(ImportFormats, ZUpFilesStandUpright) {
    struct Case {
        const char* file;
        const char* text;
    };
    for (const Case& k : {Case{"z.dae", kColladaZUp}, Case{"z.fbx", kFbxZUp}}) {
        SCOPED_TRACE(k.file);
        Imported im = import({{k.file, k.text}});
        ASSERT_EQ(im.error, "");
        ASSERT_EQ(im.damage, "");
        auto* tri = dynamic_cast<MeshNode*>(im.node("tri"));
        ASSERT_TRUE(tri);
        ASSERT_EQ(tri->vertices.size(), 3u);
        // Up is y; the back (source +y) is the player's +z, away from a camera on -z that
        // looks at the front.
        std::vector<D3DXVECTOR3> want = {{1, 5, 0}, {0, 5, 3}, {0, 7, 0}};
        // The source corner plus (0, 0, 5) becomes (x, z, y) in the player: (1, 0, 0) gives (1, 0,
        // 5) and so (1, 5, 0); (0, 3, 0) gives (0, 5, 3); (0, 0, 2) gives (0, 7, 0).
        for (const MeshVertex& v : tri->vertices) {
            // Comparing in world space leaves open where the turn to y-up is stored, in the node's
            // matrix or in the vertices; just the combined result counts.
            const D3DXVECTOR3 p = transform(v.position, tri->world);
            bool found = false;
            // Matches any of the expected corners, as the vertex order may differ between formats.
            // The tolerance is on the sum of the three differences.
            for (const D3DXVECTOR3& w : want) found = found || (std::fabs(p.x - w.x) + std::fabs(p.y - w.y) + std::fabs(p.z - w.z) < 1e-4f);
            EXPECT_TRUE(found) << p.x << " " << p.y << " " << p.z;
        }
    }
}

// A Collada material with a diffuse and a reflective texture: colour map and reflection map.
TEST(ImportFormats, ColladaReflectiveTextureIsTheReflectionMap) {
    // A Collada texture is reached through several names: the diffuse texture "w" is a sampler,
    // its source "ws" a surface, and that one's init_from the image id "wood", which gives
    // wood.jpg. "e" leads through "es" and "env" to maps/sky.png in the same way. The triangles
    // name their material by the symbol "m", which the node's bind_material ties to "mat";
    // renaming one link breaks the chain.
    Imported im = import({{"r.dae", R"(<?xml version="1.0" encoding="utf-8"?>
<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">
  <asset><up_axis>Y_UP</up_axis></asset>
  <library_images><image id="env"><init_from>maps/sky.png</init_from></image>
    <image id="wood"><init_from>wood.jpg</init_from></image></library_images>
  <library_effects><effect id="fx"><profile_COMMON>
    <newparam sid="es"><surface type="2D"><init_from>env</init_from></surface></newparam>
    <newparam sid="e"><sampler2D><source>es</source></sampler2D></newparam>
    <newparam sid="ws"><surface type="2D"><init_from>wood</init_from></surface></newparam>
    <newparam sid="w"><sampler2D><source>ws</source></sampler2D></newparam>
    <technique sid="common"><phong><diffuse><texture texture="w" texcoord="uv"/></diffuse>
      <reflective><texture texture="e" texcoord="uv"/></reflective></phong></technique>
  </profile_COMMON></effect></library_effects>
  <library_materials><material id="mat" name="mat"><instance_effect url="#fx"/></material></library_materials>
  <library_geometries><geometry id="g"><mesh>
    <source id="p"><float_array id="pa" count="9">1 0 0 0 3 0 0 0 2</float_array>
      <technique_common><accessor source="#pa" count="3" stride="3"><param name="X" type="float"/>
        <param name="Y" type="float"/><param name="Z" type="float"/></accessor></technique_common></source>
    <vertices id="v"><input semantic="POSITION" source="#p"/></vertices>
    <triangles count="1" material="m"><input semantic="VERTEX" source="#v" offset="0"/><p>0 1 2</p></triangles>
  </mesh></geometry></library_geometries>
  <library_visual_scenes><visual_scene id="s"><node id="tri" name="tri"><instance_geometry url="#g"><bind_material>
    <technique_common><instance_material symbol="m" target="#mat"/></technique_common></bind_material></instance_geometry></node>
  </visual_scene></library_visual_scenes>
  <scene><instance_visual_scene url="#s"/></scene>
</COLLADA>
)"}});
    ASSERT_EQ(im.error, "");
    const Material* mat = nullptr;
    // Searched by name, so further materials in the scene or another order do no harm.
    for (const auto& m : im.scene->materials)
        if (m->name == "mat") mat = m.get();
    ASSERT_TRUE(mat);
    // Slot 0 is the colour map and slot 2 the reflection map. Slot 1 has to stay unused: the
    // reflective texture must not slip into it.
    EXPECT_TRUE(mat->maps[0].used);
    EXPECT_EQ(mat->maps[0].name, "wood.jpg");
    EXPECT_FALSE(mat->maps[1].used);
    EXPECT_TRUE(mat->maps[2].used);
    // The directory "maps/" is dropped, and with no texturePrefix set here the bare file name
    // remains.
    EXPECT_EQ(mat->maps[2].name, "sky.png");
}

}  // namespace
}  // namespace importtest
