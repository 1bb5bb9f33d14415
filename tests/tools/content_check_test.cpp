// `lumipage check`: every scene loads, and what loads only by its header (mesh files) is read
// as the renderer will read it, so a damaged file is an error here rather than an empty spot
// in the player.
#include "tools/content_check.h"

#include <gtest/gtest.h>

#include <sstream>

#include "support/temp_content.h"

namespace lp::tools {
namespace {

TEST(ContentCheckTest, ADamagedMeshFileIsAnErrorNamingItAndGoodScenesPass) {
    test::TempContent content;
    content.Write("models/broken.glb", "glTF but not really");
    content.Write("models/tri.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    content.Scene("Good", R"({ "name": "Good", "objects": [
        { "name": "Tri", "components": [ { "type": "MeshRenderer", "mesh": { "asset": "models/tri.obj" } } ] },
        { "name": "Ball", "components": [ { "type": "MeshRenderer", "mesh": { "asset": "builtin:sphere" } } ] } ] })");
    content.Scene("Bad", R"({ "name": "Bad", "objects": [
        { "name": "Hidden", "active": false, "children": [
            { "name": "Model", "components": [ { "type": "MeshRenderer", "mesh": { "asset": "models/broken.glb" } } ] } ] } ] })");
    std::ostringstream out;
    EXPECT_EQ(CheckContent(content.root(), out), 2);
    EXPECT_NE(out.str().find("ok      Good.json"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("Bad.json: mesh \"models/broken.glb\" cannot be drawn"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("1 of 2 scenes load"), std::string::npos) << out.str();
}

}  // namespace
}  // namespace lp::tools
