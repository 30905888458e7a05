#include "d3dx/xfile/model.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

namespace d3dx::xfile {
namespace {

constexpr int kMaxFrameDepth = 64;
// References let a file instance one frame many times; these bound the work and the
// output a small file can ask for.
constexpr std::size_t kMaxVisits = 1u << 20;
constexpr std::size_t kMaxTriangles = 1u << 26;

struct Matrix {
    float m[16];
    static Matrix Identity()
    {
        Matrix r{};
        r.m[0] = r.m[5] = r.m[10] = r.m[15] = 1;
        return r;
    }
    bool IsIdentity() const { return std::memcmp(m, Identity().m, sizeof m) == 0; }
};

// a x b, row-vector convention: a's transform first.
Matrix Multiply(const Matrix& a, const Matrix& b)
{
    Matrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i * 4 + j] = a.m[i * 4] * b.m[j] + a.m[i * 4 + 1] * b.m[4 + j] + a.m[i * 4 + 2] * b.m[8 + j] +
                             a.m[i * 4 + 3] * b.m[12 + j];
    return r;
}

// The 3x3 that carries normals: the inverse transpose of the upper 3x3 of m. A singular
// matrix keeps its own 3x3 (the normals are renormalised afterwards anyway).
void NormalMatrix(const Matrix& t, float n[9])
{
    const float a = t.m[0], b = t.m[1], c = t.m[2], d = t.m[4], e = t.m[5], f = t.m[6], g = t.m[8], h = t.m[9],
                i = t.m[10];
    const float co[9] = {e * i - f * h, -(d * i - f * g), d * h - e * g, -(b * i - c * h), a * i - c * g,
                         -(a * h - b * g), b * f - c * e, -(a * f - c * d), a * e - b * d};
    const float det = a * co[0] + b * co[1] + c * co[2];
    if (det == 0 || !std::isfinite(det)) {
        const float same[9] = {a, b, c, d, e, f, g, h, i};
        std::memcpy(n, same, sizeof same);
        return;
    }
    // (M^-1)^T = cofactor matrix / det.
    for (int k = 0; k < 9; ++k) n[k] = co[k] / det;
}

std::uint32_t PackColor(const float* rgba)
{
    auto ch = [](float v) -> std::uint32_t {
        if (!(v > 0)) return 0;
        if (v >= 1) return 255;
        return static_cast<std::uint32_t>(v * 255 + 0.5f);
    };
    return (ch(rgba[3]) << 24) | (ch(rgba[0]) << 16) | (ch(rgba[1]) << 8) | ch(rgba[2]);
}

// Reads an object's value streams in order, with bounds checks.
struct Cursor {
    const Object& o;
    std::size_t i = 0, f = 0, s = 0;
    bool ok = true;
    std::uint32_t Int()
    {
        if (i >= o.ints.size()) { ok = false; return 0; }
        return o.ints[i++];
    }
    const float* Floats(std::size_t n)
    {
        if (o.floats.size() - f < n) { ok = false; return nullptr; }
        const float* p = o.floats.data() + f;
        f += n;
        return p;
    }
    const std::string* String()
    {
        if (s >= o.strings.size()) { ok = false; return nullptr; }
        return &o.strings[s++];
    }
};

// The vertex of each (file vertex, normal) pair that a mesh's faces use: a file vertex
// keeps its index for the first normal it meets; each other normal makes a new vertex
// after the file's.
struct NormalSplit {
    std::vector<std::uint32_t> normalOf;  // per vertex, the file's first: its normal, or ~0 while unused
    std::vector<std::uint32_t> sourceOf;  // per new vertex: the file vertex it copies
    std::unordered_map<std::uint64_t, std::uint32_t> pairs;

    std::uint32_t Vertex(std::uint32_t p, std::uint32_t normal) { return normalOf[p] == normal ? p : Other(p, normal); }

    // Out of line, so that Vertex stays small enough to inline into the face loops.
    [[gnu::noinline]] std::uint32_t Other(std::uint32_t p, std::uint32_t normal)
    {
        if (normalOf[p] == ~0u) {
            normalOf[p] = normal;
            return p;
        }
        const std::uint64_t key = (static_cast<std::uint64_t>(p) << 32) | normal;
        auto [it, added] = pairs.try_emplace(key, static_cast<std::uint32_t>(normalOf.size()));
        if (added) {
            sourceOf.push_back(p);
            normalOf.push_back(normal);
        }
        return it->second;
    }
};

// Writes polygons as triangle fans (0, k, k+1) into the model's index and attribute lists.
struct FanWriter {
    std::vector<std::uint32_t>* index;
    std::vector<std::uint32_t>* attribute;
    std::uint32_t base;                    // the mesh's first vertex in the model
    std::uint32_t materialBase;            // the mesh's first material in the model
    const std::uint32_t* faceMaterials;    // the material list's indexes, or null
    std::uint32_t nIndexes;

    // Face f of n corners; vertexOf(k) is the mesh vertex of corner k.
    template <class VertexOf>
    void Face(std::uint32_t f, std::uint32_t n, VertexOf vertexOf)
    {
        if (n < 3) return;
        // A short index list repeats its last index for the remaining faces.
        const std::uint32_t material = materialBase + (faceMaterials ? faceMaterials[f < nIndexes ? f : nIndexes - 1] : 0);
        const std::uint32_t first = base + vertexOf(0);
        std::uint32_t previous = base + vertexOf(1);
        for (std::uint32_t k = 1; k + 1 < n; ++k) {
            const std::uint32_t next = base + vertexOf(k + 1);
            index->push_back(first);
            index->push_back(previous);
            index->push_back(next);
            attribute->push_back(material);
            previous = next;
        }
    }
};

// A mesh's faces (n, i0 .. in-1 each), with their normal faces when `normalInts` is set.
// Kept apart from the builder so that the compiler inlines the per-corner work here.
void WriteFans(FanWriter* fans, const std::uint32_t* faceInts, std::uint32_t nFaces, const std::uint32_t* normalInts,
               NormalSplit* split)
{
    if (normalInts) {
        for (std::uint32_t f = 0; f < nFaces; ++f) {
            const std::uint32_t n = *faceInts++;
            fans->Face(f, n, [&](std::uint32_t k) { return split->Vertex(faceInts[k], normalInts[1 + k]); });
            faceInts += n;
            normalInts += 1 + n;
        }
    } else {
        for (std::uint32_t f = 0; f < nFaces; ++f) {
            const std::uint32_t n = *faceInts++;
            fans->Face(f, n, [&](std::uint32_t k) { return faceInts[k]; });
            faceInts += n;
        }
    }
}

class Builder {
public:
    Builder(const Document& doc, Model* model, std::string* error) : doc_(doc), out_(*model), error_(*error) {}

    bool Run()
    {
        for (int top : doc_.topLevel)
            if (!Visit(top, Matrix::Identity(), 0)) return false;
        if (meshes_ == 0) return Fail("the file holds no mesh");
        if (out_.attributes.empty()) return Fail("the file's meshes have no faces");
        return true;
    }

private:
    bool Fail(const std::string& message)
    {
        error_ = message;
        return false;
    }

    const Object* Child(const Object::Child& c) const
    {
        int index = doc_.Resolve(c);
        return index >= 0 ? &doc_.objects[static_cast<std::size_t>(index)] : nullptr;
    }

    bool Visit(int index, const Matrix& parent, int depth)
    {
        const Object& o = doc_.objects[static_cast<std::size_t>(index)];
        if (++visits_ > kMaxVisits) return Fail("the frames instance too many objects");
        if (o.templateName == "Mesh") return AddMesh(o, parent);
        if (o.templateName != "Frame") return true;  // materials, animation, skin, ...
        if (depth > kMaxFrameDepth) return Fail("frames nest too deeply in frame '" + o.name + "'");
        if (onPath_.empty()) onPath_.assign(doc_.objects.size(), 0);
        if (onPath_[static_cast<std::size_t>(index)]) return Fail("frame '" + o.name + "' contains itself");
        onPath_[static_cast<std::size_t>(index)] = 1;
        const bool ok = VisitFrame(o, parent, depth);
        onPath_[static_cast<std::size_t>(index)] = 0;
        return ok;
    }

    bool VisitFrame(const Object& o, const Matrix& parent, int depth)
    {
        Matrix local = Matrix::Identity();
        for (const Object::Child& c : o.children) {
            const Object* child = Child(c);
            if (child && child->templateName == "FrameTransformMatrix") {
                if (child->floats.size() < 16) return Fail("short FrameTransformMatrix in frame '" + o.name + "'");
                std::memcpy(local.m, child->floats.data(), sizeof local.m);
                break;
            }
        }
        const Matrix world = Multiply(local, parent);
        for (const Object::Child& c : o.children) {
            int childIndex = doc_.Resolve(c);
            if (childIndex < 0) continue;  // a dangling reference names nothing to draw
            if (!Visit(childIndex, world, depth + 1)) return false;
        }
        return true;
    }

    bool ReadMaterial(const Object& o, ModelMaterial* mat)
    {
        if (o.floats.size() < 11) return Fail("short Material '" + o.name + "'");
        const float* v = o.floats.data();
        std::memcpy(mat->diffuse, v, 4 * sizeof(float));
        mat->power = v[4];
        std::memcpy(mat->specular, v + 5, 3 * sizeof(float));
        std::memcpy(mat->emissive, v + 8, 3 * sizeof(float));
        for (const Object::Child& c : o.children) {
            const Object* child = Child(c);
            if (child && child->templateName == "TextureFilename" && !child->strings.empty()) {
                mat->hasTexture = true;
                mat->texture = child->strings[0];
                break;
            }
        }
        return true;
    }

    bool AddMesh(const Object& mesh, const Matrix& world)
    {
        ++meshes_;
        const std::string what = "mesh '" + mesh.name + "'";
        Cursor cur{mesh};
        const std::uint32_t nVertices = cur.Int();
        const float* positions = cur.Floats(static_cast<std::size_t>(nVertices) * 3);
        const std::uint32_t nFaces = cur.Int();
        if (!cur.ok) return Fail("short vertex list in " + what);
        // Faces: the index stream from here holds n, i0 .. in-1 per face.
        const std::size_t facesAt = cur.i;
        std::size_t fanTriangles = 0;
        for (std::uint32_t f = 0; f < nFaces; ++f) {
            std::uint32_t n = cur.Int();
            if (n >= 3) fanTriangles += n - 2;
            if (out_.TriangleCount() + fanTriangles > kMaxTriangles) return Fail("the model has too many triangles");
            if (!cur.ok || mesh.ints.size() - cur.i < n) return Fail("short face list in " + what);
            for (std::uint32_t k = 0; k < n; ++k)
                if (mesh.ints[cur.i + k] >= nVertices)
                    return Fail("face " + std::to_string(f) + " of " + what + " uses vertex " +
                                std::to_string(mesh.ints[cur.i + k]) + " of " + std::to_string(nVertices));
            cur.i += n;
        }

        const Object* normals = nullptr;
        const Object* texCoords = nullptr;
        const Object* colors = nullptr;
        const Object* materialList = nullptr;
        for (const Object::Child& c : mesh.children) {
            const Object* child = Child(c);
            if (!child) continue;
            const std::string& t = child->templateName;
            if (t == "MeshNormals" && !normals) normals = child;
            else if (t == "MeshTextureCoords" && !texCoords) texCoords = child;
            else if (t == "MeshVertexColors" && !colors) colors = child;
            else if (t == "MeshMaterialList" && !materialList) materialList = child;
            // VertexDuplicationIndices, skin weights, FVF data, effect instances: not needed.
        }

        // Normals: an index list per face that must mirror the faces.
        std::uint32_t nNormals = 0;
        const float* normalData = nullptr;
        std::size_t normalFacesAt = 0;
        if (normals) {
            Cursor nc{*normals};
            nNormals = nc.Int();
            normalData = nc.Floats(static_cast<std::size_t>(nNormals) * 3);
            std::uint32_t nFaceNormals = nc.Int();
            if (!nc.ok) return Fail("short normal list in " + what);
            if (nFaceNormals != nFaces) return Fail("MeshNormals of " + what + " has " + std::to_string(nFaceNormals) +
                                                    " faces for " + std::to_string(nFaces));
            normalFacesAt = nc.i;
            std::size_t fi = facesAt;
            for (std::uint32_t f = 0; f < nFaces; ++f) {
                std::uint32_t n = nc.Int();
                std::uint32_t m = mesh.ints[fi];
                if (!nc.ok || n != m || normals->ints.size() - nc.i < n)
                    return Fail("normal face " + std::to_string(f) + " of " + what + " does not match its face");
                for (std::uint32_t k = 0; k < n; ++k)
                    if (normals->ints[nc.i + k] >= nNormals) return Fail("normal index out of range in " + what);
                nc.i += n;
                fi += 1 + m;
            }
        }
        const float* uv = nullptr;
        if (texCoords) {
            Cursor tc{*texCoords};
            std::uint32_t n = tc.Int();
            if (n != nVertices) return Fail("MeshTextureCoords of " + what + " has " + std::to_string(n) +
                                            " coordinates for " + std::to_string(nVertices) + " vertices");
            uv = tc.Floats(static_cast<std::size_t>(n) * 2);
            if (!tc.ok) return Fail("short texture coordinates in " + what);
        }
        std::vector<std::uint32_t> vertexColors;
        if (colors) {
            Cursor cc{*colors};
            std::uint32_t n = cc.Int();
            vertexColors.assign(nVertices, 0xFFFFFFFFu);
            for (std::uint32_t k = 0; k < n && cc.ok; ++k) {
                std::uint32_t index = cc.Int();
                const float* rgba = cc.Floats(4);
                if (!cc.ok) break;
                if (index >= nVertices) return Fail("vertex colour index out of range in " + what);
                vertexColors[index] = PackColor(rgba);
            }
            if (!cc.ok) return Fail("short vertex colours in " + what);
        }

        // Materials of this mesh, appended to the model's list.
        const std::uint32_t materialBase = static_cast<std::uint32_t>(out_.materials.size());
        const std::uint32_t* faceMaterials = nullptr;  // the list's indexes, when it has any
        std::uint32_t nIndexes = 0;
        if (materialList) {
            Cursor mc{*materialList};
            std::uint32_t nMaterials = mc.Int();
            nIndexes = mc.Int();
            if (!mc.ok || materialList->ints.size() - mc.i < nIndexes) return Fail("short material list in " + what);
            if (nMaterials > materialList->ints.size() + materialList->children.size() + 1024)
                return Fail("material list of " + what + " claims " + std::to_string(nMaterials) + " materials");
            std::vector<ModelMaterial> mats;
            for (const Object::Child& c : materialList->children) {
                const Object* child = Child(c);
                if (!child || child->templateName != "Material") continue;
                if (mats.size() == nMaterials) break;
                ModelMaterial m;
                if (!ReadMaterial(*child, &m)) return false;
                mats.push_back(std::move(m));
            }
            mats.resize(nMaterials);  // materials the list counts but does not give stay white
            if (nIndexes > 0) faceMaterials = materialList->ints.data() + mc.i;
            for (std::uint32_t f = 0; f < nFaces; ++f) {
                // A short index list repeats its last index for the remaining faces.
                std::uint32_t m = nIndexes == 0 ? 0 : faceMaterials[f < nIndexes ? f : nIndexes - 1];
                if (nMaterials == 0 || m >= nMaterials)
                    return Fail("face " + std::to_string(f) + " of " + what + " uses material " + std::to_string(m) +
                                " of " + std::to_string(nMaterials));
                if (f >= nIndexes) break;  // the rest repeat a checked index
            }
            for (ModelMaterial& m : mats) out_.materials.push_back(std::move(m));
        }

        // Vertices: the file's vertices first, in order; a position used with a second
        // normal gets a new vertex at the end.
        const std::uint32_t base = static_cast<std::uint32_t>(out_.VertexCount());
        NormalSplit split;
        if (normals) split.normalOf.assign(nVertices, ~0u);

        // Grow geometrically: a file of many small meshes must not copy the lists each time.
        const std::size_t firstTriangle = out_.attributes.size();
        Reserve(&out_.indices, (firstTriangle + fanTriangles) * 3);
        Reserve(&out_.attributes, firstTriangle + fanTriangles);
        FanWriter fans{&out_.indices, &out_.attributes, base,
                       materialList ? materialBase : 0, faceMaterials, nIndexes};
        const std::uint32_t* faceInts = mesh.ints.data() + facesAt;
        if (normals) WriteFans(&fans, faceInts, nFaces, normals->ints.data() + normalFacesAt, &split);
        else WriteFans(&fans, faceInts, nFaces, nullptr, nullptr);
        const std::size_t count = nVertices + split.sourceOf.size();
        auto sourceOf = [&](std::size_t v) -> std::size_t { return v < nVertices ? v : split.sourceOf[v - nVertices]; };

        // Vertex data, transformed into the model's space: the file's rows as they are
        // when nothing moves them, then the rows of the split vertices.
        const bool transform = !world.IsIdentity();
        float nm[9];
        NormalMatrix(world, nm);
        const float* w = world.m;
        auto appendRows = [&](std::vector<float>* out, const float* rows, std::size_t width) {
            Reserve(out, out->size() + count * width);
            out->insert(out->end(), rows, rows + nVertices * width);
            for (std::uint32_t source : split.sourceOf) out->insert(out->end(), rows + source * width, rows + (source + 1) * width);
        };
        if (!transform) {
            appendRows(&out_.positions, positions, 3);
        } else {
            Reserve(&out_.positions, out_.positions.size() + count * 3);
            for (std::size_t v = 0; v < count; ++v) {
                const float* p = positions + sourceOf(v) * 3;
                out_.positions.push_back(p[0] * w[0] + p[1] * w[4] + p[2] * w[8] + w[12]);
                out_.positions.push_back(p[0] * w[1] + p[1] * w[5] + p[2] * w[9] + w[13]);
                out_.positions.push_back(p[0] * w[2] + p[1] * w[6] + p[2] * w[10] + w[14]);
            }
        }
        if (normals) {
            PadTo(&out_.normals, base * 3, out_.hasNormals);
            out_.hasNormals = true;
            Reserve(&out_.normals, out_.normals.size() + count * 3);
            for (std::size_t v = 0; v < count; ++v) {
                float x = 0, y = 0, z = 0;
                if (split.normalOf[v] != ~0u) {
                    const float* n = normalData + static_cast<std::size_t>(split.normalOf[v]) * 3;
                    x = n[0], y = n[1], z = n[2];
                    if (transform) {
                        float tx = x * nm[0] + y * nm[3] + z * nm[6];
                        float ty = x * nm[1] + y * nm[4] + z * nm[7];
                        float tz = x * nm[2] + y * nm[5] + z * nm[8];
                        float len = std::sqrt(tx * tx + ty * ty + tz * tz);
                        if (len > 0) tx /= len, ty /= len, tz /= len;
                        x = tx, y = ty, z = tz;
                    }
                }
                out_.normals.push_back(x);
                out_.normals.push_back(y);
                out_.normals.push_back(z);
            }
        } else if (out_.hasNormals) {
            out_.normals.resize(out_.positions.size(), 0.0f);
        }
        if (uv) {
            PadTo(&out_.texCoords, base * 2, out_.hasTexCoords);
            out_.hasTexCoords = true;
            appendRows(&out_.texCoords, uv, 2);
        } else if (out_.hasTexCoords) {
            out_.texCoords.resize(out_.VertexCount() * 2, 0.0f);
        }
        if (colors) {
            if (!out_.hasColors) out_.colors.assign(base, 0xFFFFFFFFu);
            out_.hasColors = true;
            for (std::size_t v = 0; v < count; ++v) out_.colors.push_back(vertexColors[sourceOf(v)]);
        } else if (out_.hasColors) {
            out_.colors.resize(out_.VertexCount(), 0xFFFFFFFFu);
        }
        return true;
    }

    template <class T>
    static void Reserve(std::vector<T>* v, std::size_t size)
    {
        if (size > v->capacity()) v->reserve(std::max(size, v->capacity() * 2));
    }

    // A component that appears first in a later mesh: the earlier vertices get zeros.
    static void PadTo(std::vector<float>* v, std::size_t size, bool present)
    {
        if (!present) v->assign(size, 0.0f);
    }

    const Document& doc_;
    Model& out_;
    std::string& error_;
    int meshes_ = 0;
    std::size_t visits_ = 0;
    std::vector<char> onPath_;  // frames on the path from the top to the current one
};

}  // namespace

bool BuildModel(const Document& doc, Model* model, std::string* error)
{
    *model = Model();
    return Builder(doc, model, error).Run();
}

}  // namespace d3dx::xfile
