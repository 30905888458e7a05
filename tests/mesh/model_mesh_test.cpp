// CModelMesh on the reference device: the demo's own models, small fixture models written
// for each case, and what Render sets and draws, seen through a device that records it.
#include "mesh/model_mesh.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixture.h"
#include "forwarding_device.h"

namespace {

// What one DrawIndexedPrimitive saw: the material's colour and the stage-0 texture.
struct DrawRecord {
    // The fixture materials differ in red, so this value tells which subset was drawn.
    float red;
    float alpha;
    // An address for comparison only; no reference is held, so it is meaningful only while the
    // mesh keeps its texture alive.
    IDirect3DBaseTexture9* texture;
};

// The tests hand this to the mesh in place of the real device. It reads the state from the inner
// device at the moment of each draw, so a record shows what was really in force and not merely
// what was set at some time.
class RecordingDevice final : public ForwardingDevice {
public:
    using ForwardingDevice::ForwardingDevice;

    HRESULT STDMETHODCALLTYPE DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT base, UINT minIndex, UINT count,
                                                   UINT start, UINT primitives) override
    {
        D3DMATERIAL9 m{};
        inner->GetMaterial(&m);
        IDirect3DBaseTexture9* texture = nullptr;
        inner->GetTexture(0, &texture);
        // GetTexture adds a reference. Giving it back at once keeps the recorder from upsetting
        // the reference counts that the tests check at the end.
        if (texture)
            texture->Release();  // only compared, never used
        draws.push_back({m.Diffuse.r, m.Diffuse.a, texture});
        return inner->DrawIndexedPrimitive(type, base, minIndex, count, start, primitives);
    }

    std::vector<DrawRecord> draws;
};

// The fallback is relative to the working directory, which is one reason why TearDown has to undo
// a test's chdir.
std::string SourceDir()
{
    const char* root = std::getenv("AFTERIMAGE_SOURCE_DIR");
    return root ? root : "../..";
}

// A 2x2 24-bit BMP.
void WriteBmp(const std::string& path)
{
    const unsigned char header[54] = {'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 2, 0, 0, 0,
                                      2,   0,   0,  0, 1, 0, 24, 0, 0, 0, 0,  0, 16, 0, 0, 0, 0,  0, 0, 0, 0,
                                      0,   0,   0,  0, 0, 0, 0,  0, 0, 0, 0};
    const unsigned char rows[16] = {255, 0, 0, 0, 255, 0, 0, 0, 0, 0, 255, 255, 255, 255, 0, 0};
    // Binary mode keeps bytes that look like line ends from being translated; the file is exactly
    // 54 + 16 = 70 bytes long.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(header), sizeof header);
    out.write(reinterpret_cast<const char*>(rows), sizeof rows);
}

// Writes one material block in the text format of .x files. The name must be First, Second or
// Third, because ThreeTriangles refers to the blocks by those names. Red and alpha are written
// with six decimals, so 0.1f becomes 0.100000.
std::string Material(const char* name, float red, float alpha, const std::string& texture)
{
    std::string m = std::string("Material ") + name + " { " + std::to_string(red) + ";0.5;0.25;" +
                    std::to_string(alpha) + ";; 8.0; 0.1;0.2;0.3;; 0.0;0.0;0.4;;";
    // An empty texture leaves the whole TextureFilename block out, giving a material that names no
    // texture.
    if (!texture.empty())
        m += " TextureFilename { \"" + texture + "\"; }";
    return m + " }\n";
}

// Three separate triangles, face i in material i (when there are materials), listed in
// reverse so that the optimiser's sort has work to do.
std::string ThreeTriangles(const std::string& materials, int materialCount)
{
    // The first face listed uses vertices 6 to 8 and material 2, the last one vertices 0 to 2 and
    // material 0. Sorting by material therefore has to reverse the faces.
    std::string x = "xof 0303txt 0032\n" + materials +
                    "Mesh {\n 9;\n"
                    " 0;0;0;, 1;0;0;, 0;1;0;,\n 2;0;0;, 3;0;0;, 2;1;0;,\n 4;0;0;, 5;0;0;, 4;1;0;;\n"
                    " 3;\n 3;6,7,8;, 3;3,4,5;, 3;0,1,2;;\n";
    // Pass 0 or 3: the face list refers to materials 2, 1 and 0, and there are three names to
    // choose from. With 0 the file has no material list at all.
    if (materialCount > 0) {
        x += " MeshMaterialList { " + std::to_string(materialCount) + "; 3; 2,1,0;;";
        const char* names[] = {"First", "Second", "Third"};
        for (int i = 0; i < materialCount; ++i)
            x += std::string(" { ") + names[i] + " }";
        x += " }\n";
    }
    x += " MeshTextureCoords { 9; 0;0;, 1;0;, 0;1;, 0;0;, 1;0;, 0;1;, 0;0;, 1;0;, 0;1;; }\n}\n";
    return x;
}

// Gives each test a device and a scratch folder, and brings the process back to its starting
// folder afterwards, since several tests change the working directory to let relative names
// resolve.
class ModelMeshTest : public d3d9test::DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        CreateDevice(d3d9test::WindowedParameters(window.hwnd()));
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        startFolder = cwd;
        // The process id in the name keeps test processes running in parallel out of each other's
        // files.
        folder = ::testing::TempDir() + "model_mesh_test_" + std::to_string(getpid());
        ASSERT_EQ(std::system(("mkdir -p '" + folder + "'").c_str()), 0);
    }
    void TearDown() override
    {
        // Going back comes first, so that the scratch folder is not the current one when it is
        // removed and the next test starts from the expected place.
        ASSERT_EQ(chdir(startFolder.c_str()), 0);
        std::system(("rm -rf '" + folder + "'").c_str());
        // Runs last because it checks the device for leftover references.
        DeviceTest::TearDown();
    }

    std::string Write(const std::string& name, const std::string& text)
    {
        std::string path = folder + "/" + name;
        // The temporary stream is destroyed at the end of this statement, so the file is flushed
        // and closed before its path is returned.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    std::string startFolder;
    std::string folder;
};

TEST_F(ModelMeshTest, TheModelLoadsSortedWithTheFilesMaterialsAndClonesForTheDevice)
{
    const std::string path = SourceDir() + "/media/ufo.x";
    ID3DXBuffer* fileMaterials = nullptr;
    DWORD fileCount = 0;
    ID3DXMesh* plain = nullptr;
    // The same file loaded directly through D3DX serves as the yardstick for materials, face count
    // and vertex count.
    ASSERT_EQ(D3DXLoadMeshFromXA(path.c_str(), D3DXMESH_SYSTEMMEM, device, nullptr, &fileMaterials, nullptr,
                                 &fileCount, &plain),
              D3D_OK);

    CModelMesh mesh("CD3DFile_Mesh");
    ASSERT_EQ(mesh.CreateFromFile(device, path.c_str()), S_OK);
    ASSERT_EQ(mesh.materialCount, fileCount);
    ASSERT_EQ(mesh.materialCount, 4u);
    const auto* expected = static_cast<const D3DXMATERIAL*>(fileMaterials->GetBufferPointer());
    for (DWORD i = 0; i < fileCount; ++i) {
        // A byte comparison covers each colour and the power, and demands that the values are
        // copied unchanged. The expected ones lie in fileMaterials, so that buffer is released
        // only after the loop.
        EXPECT_EQ(std::memcmp(&mesh.materials[i], &expected[i].MatD3D, sizeof(D3DMATERIAL9)), 0) << i;
        EXPECT_EQ(mesh.textures[i], nullptr) << "the saucer names no textures";
    }
    fileMaterials->Release();

    // Optimised: every subset one contiguous run, in material order, no unused vertex.
    ASSERT_NE(mesh.systemMesh, nullptr);
    EXPECT_EQ(mesh.systemMesh->GetOptions() & D3DXMESH_SYSTEMMEM, DWORD(D3DXMESH_SYSTEMMEM));
    EXPECT_EQ(mesh.systemMesh->GetNumFaces(), plain->GetNumFaces());
    // Optimising may drop vertices that no face uses, so the count may shrink but not grow, while
    // the faces must all remain.
    EXPECT_LE(mesh.systemMesh->GetNumVertices(), plain->GetNumVertices());
    plain->Release();
    DWORD ranges = 0;
    // With a null table the call only reports how many ranges there are, which gives the size for
    // the second call.
    ASSERT_EQ(mesh.systemMesh->GetAttributeTable(nullptr, &ranges), D3D_OK);
    ASSERT_EQ(ranges, 4u);
    std::vector<D3DXATTRIBUTERANGE> table(ranges);
    mesh.systemMesh->GetAttributeTable(table.data(), &ranges);
    DWORD nextFace = 0;
    for (DWORD i = 0; i < ranges; ++i) {
        EXPECT_EQ(table[i].AttribId, i);
        // Each range must begin where the one before it ended: if subset 0 had 10 faces, subset 1
        // would have to start at face 10. A gap or an overlap breaks the running sum.
        EXPECT_EQ(table[i].FaceStart, nextFace);
        nextFace += table[i].FaceCount;
    }
    EXPECT_EQ(mesh.deviceMesh, nullptr) << "Loaded, not Ready";

    ASSERT_EQ(mesh.ResetDeviceObjects(device), S_OK);
    ASSERT_NE(mesh.deviceMesh, nullptr);
    EXPECT_EQ(mesh.deviceMesh->GetFVF(), mesh.systemMesh->GetFVF());
    EXPECT_EQ(mesh.deviceMesh->GetNumFaces(), mesh.systemMesh->GetNumFaces());
    // A mesh with neither the system-memory nor the managed flag lies in the default pool, which
    // has to be given up before a device reset.
    EXPECT_EQ(mesh.deviceMesh->GetOptions() & (D3DXMESH_SYSTEMMEM | D3DXMESH_MANAGED), 0u) << "default pool";
    mesh.DestroyDeviceObjects();
}

TEST_F(ModelMeshTest, TheBackgroundFindsItsTexturesInTheWorkingFolder)
{
    // Both map.x and the texture names inside it are relative, so they are looked up from the
    // media folder.
    ASSERT_EQ(chdir((SourceDir() + "/media").c_str()), 0);
    CModelMesh mesh("CD3DFile_Mesh");
    ASSERT_EQ(mesh.CreateFromFile(device, "map.x"), S_OK);
    ASSERT_EQ(mesh.materialCount, 3u);
    for (DWORD i = 0; i < 3; ++i) {
        ASSERT_NE(mesh.textures[i], nullptr) << i;
        D3DSURFACE_DESC desc{};
        mesh.textures[i]->GetLevelDesc(0, &desc);
        // Managed textures survive a device reset, so unlike the device mesh they need not be
        // loaded again.
        EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
    }
}

TEST_F(ModelMeshTest, TheLifecycleClonesOnResetAndReleasesEverything)
{
    WriteBmp(folder + "/t.bmp");
    const std::string path =
        Write("lifecycle.x", ThreeTriangles(Material("First", 0.1f, 1.0f, "t.bmp") + Material("Second", 0.2f, 1.0f, "") +
                                                Material("Third", 0.3f, 1.0f, ""),
                                            3));
    ASSERT_EQ(chdir(folder.c_str()), 0);
    // The recorder is reference counted, so it is made with new and ended by Release. The mesh
    // lives in an inner block and is gone by then, so a count of 0 shows that it kept no reference
    // to the recorder.
    auto* recorder = new RecordingDevice(device);
    {
        CModelMesh mesh("CD3DFile_Mesh");
        // Before a file is loaded there is nothing to clone or draw, and both calls must say so
        // instead of reporting an empty success.
        EXPECT_EQ(mesh.ResetDeviceObjects(recorder), E_FAIL) << "nothing loaded";
        EXPECT_EQ(mesh.Render(recorder, true, true), E_FAIL);
        ASSERT_EQ(mesh.CreateFromFile(recorder, "lifecycle.x"), S_OK);
        ASSERT_NE(mesh.textures[0], nullptr);
        // Remembered so that the draw after the reset can be shown to use the very same texture
        // object and not a reloaded one.
        IDirect3DTexture9* texture = mesh.textures[0];

        EXPECT_EQ(mesh.Render(recorder, true, true), E_FAIL) << "Loaded is not Ready";
        EXPECT_TRUE(recorder->draws.empty());
        ASSERT_EQ(mesh.ResetDeviceObjects(recorder), S_OK);
        EXPECT_EQ(mesh.Render(recorder, true, true), S_OK);
        // All three materials have alpha 1.0, so the translucent pass adds nothing and each subset
        // is drawn once.
        EXPECT_EQ(recorder->draws.size(), 3u);

        // A reset of the device: Lose, Reset. Nothing draws in between; afterwards the same
        // materials and the same texture object draw again.
        EXPECT_EQ(mesh.LoseDeviceObjects(), S_OK);
        // The second call is deliberate: losing what is already lost must succeed as well.
        EXPECT_EQ(mesh.LoseDeviceObjects(), S_OK);
        EXPECT_EQ(mesh.deviceMesh, nullptr);
        // Dropping the earlier records makes the empty check below speak only for the Render call
        // made while the device mesh is gone.
        recorder->draws.clear();
        EXPECT_EQ(mesh.Render(recorder, true, true), E_FAIL);
        EXPECT_TRUE(recorder->draws.empty());
        ASSERT_EQ(mesh.ResetDeviceObjects(recorder), S_OK);
        EXPECT_EQ(mesh.Render(recorder, true, true), S_OK);
        ASSERT_EQ(recorder->draws.size(), 3u);
        EXPECT_EQ(recorder->draws[0].texture, texture);
        // Record 2 is the third subset, whose material has red 0.3; together with the texture
        // check on record 0 this shows that the order survived the reset.
        EXPECT_FLOAT_EQ(recorder->draws[2].red, 0.3f);

        EXPECT_EQ(mesh.DestroyDeviceObjects(), S_OK);
        // Destroying twice must succeed too, and must leave null pointers and a zero count behind.
        EXPECT_EQ(mesh.DestroyDeviceObjects(), S_OK);
        EXPECT_EQ(mesh.systemMesh, nullptr);
        EXPECT_EQ(mesh.materials, nullptr);
        EXPECT_EQ(mesh.textures, nullptr);
        EXPECT_EQ(mesh.materialCount, 0u);
    }
    // A mesh left Ready is cleaned up by its destructor.
    {
        CModelMesh mesh("CD3DFile_Mesh");
        ASSERT_EQ(mesh.CreateFromFile(recorder, "lifecycle.x"), S_OK);
        // The block ends without a destroy call, so only the destructor can give back the device
        // mesh, the texture and the system mesh.
        ASSERT_EQ(mesh.ResetDeviceObjects(recorder), S_OK);
    }
    EXPECT_EQ(recorder->Release(), 0u);
    // TearDown checks that the device has no reference left: textures and meshes released.
}

TEST_F(ModelMeshTest, FilesThatDoNotLoadLeaveTheMeshEmpty)
{
    struct Case {
        const char* what;
        std::string file;
        HRESULT expected;
    };
    // Building the array also writes the two files that exist. The truncated one stops after 60
    // characters, just past the coordinates of the fourth vertex, although the header promises
    // nine.
    const Case cases[] = {
        {"missing", folder + "/absent.x", HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)},
        {"truncated", Write("truncated.x", ThreeTriangles("", 0).substr(0, 60)), D3DXERR_INVALIDDATA},
        {"not a model", Write("text.x", "hello"), D3DXERR_INVALIDDATA},
    };
    for (const Case& c : cases) {
        CModelMesh mesh("CD3DFile_Mesh");
        EXPECT_EQ(mesh.CreateFromFile(device, c.file.c_str()), c.expected) << c.what;
        // A failed load must leave no partial state, so a later ResetDeviceObjects fails just as
        // it does on a mesh that never loaded anything.
        EXPECT_EQ(mesh.systemMesh, nullptr) << c.what;
        EXPECT_EQ(mesh.materialCount, 0u) << c.what;
        EXPECT_EQ(mesh.materials, nullptr) << c.what;
        EXPECT_EQ(mesh.ResetDeviceObjects(device), E_FAIL) << c.what;
    }
}

// Diffuse alpha 1.0 is opaque, 0.5 translucent, and 1.5 passes both tests. The
// translucent subset names a texture that does not exist: it loads, and draws untextured.
TEST_F(ModelMeshTest, RenderDrawsOpaqueSubsetsFirstThenTranslucentOnes)
{
    WriteBmp(folder + "/t.bmp");
    Write("loops.x", ThreeTriangles(Material("First", 0.1f, 1.0f, "t.bmp") +
                                        Material("Second", 0.2f, 0.5f, "missing.bmp") +
                                        Material("Third", 0.3f, 1.5f, "t.bmp"),
                                    3));
    ASSERT_EQ(chdir(folder.c_str()), 0);
    auto* recorder = new RecordingDevice(device);
    {
        CModelMesh mesh("CD3DFile_Mesh");
        ASSERT_EQ(mesh.CreateFromFile(recorder, "loops.x"), S_OK);
        ASSERT_EQ(mesh.materialCount, 3u);
        EXPECT_NE(mesh.textures[0], nullptr);
        EXPECT_EQ(mesh.textures[1], nullptr) << "missing texture";
        EXPECT_NE(mesh.textures[2], nullptr);
        ASSERT_EQ(mesh.ResetDeviceObjects(recorder), S_OK);

        struct Case {
            bool opaque, translucent;
            std::vector<float> reds;  // the subsets drawn, by their material's red
        };
        // With both flags the opaque pass draws the first and third subsets, then the translucent
        // pass draws the second and the third again. Alpha 1.5 is thus drawn twice, which gives
        // four records for three subsets.
        const Case cases[] = {
            {true, true, {0.1f, 0.3f, 0.2f, 0.3f}},
            {true, false, {0.1f, 0.3f}},
            {false, true, {0.2f, 0.3f}},
            {false, false, {}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "opaque " << c.opaque << ", translucent " << c.translucent);
            recorder->draws.clear();
            // A texture left on the stage by an earlier draw must not reach the untextured subset.
            recorder->SetTexture(0, mesh.textures[0]);
            EXPECT_EQ(mesh.Render(recorder, c.opaque, c.translucent), S_OK);
            ASSERT_EQ(recorder->draws.size(), c.reds.size());
            for (size_t i = 0; i < c.reds.size(); ++i) {
                EXPECT_FLOAT_EQ(recorder->draws[i].red, c.reds[i]);
                // Turns red back into the subset's index. Adding 0.5 rounds to the nearest whole
                // number, so an inexact 0.3 gives 3.5, cut to 3, and after subtracting 1 the index
                // 2.
                const int subset = static_cast<int>(c.reds[i] * 10 + 0.5f) - 1;
                EXPECT_EQ(recorder->draws[i].alpha, mesh.materials[subset].Diffuse.a);
                // For the second subset the expected texture is null, so this fails if Render
                // leaves the texture set above on the stage.
                EXPECT_EQ(recorder->draws[i].texture, mesh.textures[subset]);
            }
        }
        // The stage may still refer to one of the mesh's textures; unbinding it lets that
        // reference go before the device is checked in TearDown.
        recorder->SetTexture(0, nullptr);
    }
    EXPECT_EQ(recorder->Release(), 0u);
}

TEST_F(ModelMeshTest, AModelWithoutMaterialsLoadsAndDrawsNothing)
{
    const std::string path = Write("plain.x", ThreeTriangles("", 0));
    auto* recorder = new RecordingDevice(device);
    {
        CModelMesh mesh("CD3DFile_Mesh");
        ASSERT_EQ(mesh.CreateFromFile(recorder, path.c_str()), S_OK);
        EXPECT_EQ(mesh.materialCount, 0u);
        EXPECT_EQ(mesh.materials, nullptr);
        EXPECT_EQ(mesh.textures, nullptr);
        ASSERT_EQ(mesh.ResetDeviceObjects(recorder), S_OK);
        // Here the mesh has been loaded and reset, so drawing zero subsets counts as success,
        // unlike Render on a mesh that is not ready.
        EXPECT_EQ(mesh.Render(recorder, true, true), S_OK);
        EXPECT_TRUE(recorder->draws.empty());
    }
    EXPECT_EQ(recorder->Release(), 0u);
}

// The material's file name keeps its first 259 characters: "./" repeated and "t.bmp" make
// exactly 259, so only the cut name finds the texture.
TEST_F(ModelMeshTest, ATextureNameIsCutTo259CharactersBeforeTheSearch)
{
    WriteBmp(folder + "/t.bmp");
    std::string name;
    // The name grows by two characters until it has 254, which is 127 times "./"; adding the five
    // of "t.bmp" makes 259. Each "./" stays in the same folder, so the long name still leads to
    // the bitmap.
    while (name.size() + 5 < 259)
        name += "./";
    name = name.substr(0, 254) + "t.bmp";
    ASSERT_EQ(name.size(), 259u);
    // The first material runs past the limit and finds the file only if the tail is dropped, the
    // second sits exactly on the limit and must not lose a character, and the third has no texture
    // as a contrast.
    Write("long.x", ThreeTriangles(Material("First", 0.1f, 1.0f, name + "-and-more-after-the-cut") +
                                       Material("Second", 0.2f, 1.0f, name) +
                                       Material("Third", 0.3f, 1.0f, ""),
                                   3));
    ASSERT_EQ(chdir(folder.c_str()), 0);
    CModelMesh mesh("CD3DFile_Mesh");
    ASSERT_EQ(mesh.CreateFromFile(device, "long.x"), S_OK);
    EXPECT_NE(mesh.textures[0], nullptr) << "cut to the name of the file";
    EXPECT_NE(mesh.textures[1], nullptr) << "259 characters, kept whole";
    EXPECT_EQ(mesh.textures[2], nullptr);
}

// Needs no device, so it is a plain TEST without the fixture. A name of 600 characters must be cut
// to its first 511, and a short one must come through unchanged.
TEST(ModelMeshName, KeepsAtMost511Characters)
{
    const std::string longName(600, 'n');
    CModelMesh mesh(longName.c_str());
    EXPECT_EQ(std::string(mesh.name), longName.substr(0, 511));
    CModelMesh shortName("CD3DFile_Mesh");
    EXPECT_STREQ(shortName.name, "CD3DFile_Mesh");
    // A newly constructed mesh must start with null pointers and a zero count, so that destroying
    // it before any load has nothing to release and still succeeds.
    EXPECT_EQ(shortName.systemMesh, nullptr);
    EXPECT_EQ(shortName.deviceMesh, nullptr);
    EXPECT_EQ(shortName.materialCount, 0u);
    EXPECT_EQ(shortName.DestroyDeviceObjects(), S_OK) << "on an Empty mesh";
}

}  // namespace
