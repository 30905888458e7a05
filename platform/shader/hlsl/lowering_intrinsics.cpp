// The intrinsic functions: arithmetic sequences and texture instructions.
#include "shader/hlsl/lowerer.h"

namespace hlsl {

// Lowers HLSL intrinsic calls and matrix products to shader instructions. Operands and results are
// Values, flat lists of register components or constants, with matrices stored row by row.
// LowerIntrinsic is the entry: it lowers the arguments, stops if an error is recorded, then
// switches to a helper such as Dot, Mul or Texture, or to a short Op1/Op2/Op3 sequence. Code that
// emits an instruction directly builds its sources first, then takes a fresh temporary, then fills
// in what Emit returns. Unsupported uses are reported through Error and yield an empty Value.
Value Lowering::Dot(const Value& a, const Value& b, const Comp* into)
{
    size_t n = std::max(a.size(), b.size());
    // Two constant operands fold to one immediate without an instruction: (1,2,3) and (4,5,6) give
    // 4 + 10 + 18 = 32.
    if (AllConstant(a) && AllConstant(b)) {
        double s = 0;
        for (size_t i = 0; i < n; ++i) s += *ConstantOf(At(a, i)) * *ConstantOf(At(b, i));
        return Value{Imm(s)};
    }
    // This path ignores `into`, as do the folded one above and the long one below, so callers must
    // use the returned component and not assume it is *into.
    if (n == 1) return Op2(Op::Mul, a, b);
    Value aa = a, bb = b;
    if (aa.size() == 1) aa.assign(n, a[0]);
    if (bb.size() == 1) bb.assign(n, b[0]);
    // Longer operands are summed in groups of up to four: with six non-constant components, a Dp4
    // takes the first four, a Dp2Add the last two, and an Add joins them.
    if (n > 4) {
        Value acc = Dot(Slice(aa, 0, 4), Slice(bb, 0, 4));
        for (size_t off = 4; off < n; off += 4) {
            size_t m = std::min<size_t>(4, n - off);
            acc = Op2(Op::Add, acc, Dot(Slice(aa, off, m), Slice(bb, off, m)));
        }
        return acc;
    }
    shader::Source s0 = SourceOf(aa, 0, static_cast<int>(n));
    shader::Source s1 = SourceOf(bb, 0, static_cast<int>(n));
    shader::Source s2;
    // Dp2Add adds a third, scalar source to its two products, so a plain two-component dot passes
    // zero there.
    if (n == 2) s2 = SourceOf(Value{Imm(0)}, 0, 1);
    Comp result = into ? *into : Comp{RegisterFile::Temp, NewTemp(), 0};
    shader::Instruction& in = Emit(n == 4 ? Op::Dp4 : n == 3 ? Op::Dp3 : Op::Dp2Add);
    // The mask selects the single component asked for: c = 2 gives 1 << 2 = 4, which is z.
    in.dst = shader::Destination{RegisterFile::Temp, result.index, static_cast<std::uint8_t>(1 << result.c)};
    in.src[0] = s0;
    in.src[1] = s1;
    if (n == 2) in.src[2] = s2;
    return Value{result};
}

bool Lowering::InOneRegister(const Value& v)
{
    for (size_t i = 1; i < v.size(); ++i)
        if (!SameRegister(v[i], v[0]) || v[i].neg != v[0].neg) return false;
    return true;
}

// Gathers column c by stepping through the row-by-row layout: with 3 columns, row 2 of column 1 is
// element 2 * 3 + 1 = 7.
Value Lowering::MatrixColumn(const Value& m, int rows, int cols, int c)
{
    Value out;
    for (int r = 0; r < rows; ++r) out.push_back(m[static_cast<size_t>(r) * cols + c]);
    return out;
}

// Multiplies a row vector of n components by an n by c matrix, giving c components. If each column
// sits in one register, it takes one dot product per column; otherwise it adds up the rows, each
// scaled by its component of v, so scattered columns need not be gathered first. A single column
// goes through Dot either way, since its result is one scalar.
Value Lowering::VectorTimesMatrix(const Value& v, const Value& m, int n, int c)
{
    bool columnsCompact = true;
    for (int j = 0; j < c; ++j) columnsCompact = columnsCompact && InOneRegister(MatrixColumn(m, n, c, j));
    Value out;
    if (columnsCompact || c == 1) {
        // Each dot product writes one component of the result register.
        bool folded = AllConstant(v) && AllConstant(m);
        // No temporary is taken when everything is constant: Dot then gets a null `into` and
        // returns immediates, so the 0 is not used as a register.
        std::uint16_t t = folded ? 0 : NewTemp();
        for (int j = 0; j < c; ++j) {
            Comp into{RegisterFile::Temp, t, static_cast<std::uint8_t>(j)};
            out.push_back(Dot(v, MatrixColumn(m, n, c, j), folded ? nullptr : &into)[0]);
        }
        return out;
    }
    // The first row starts the sum with a Mul and the other n - 1 rows are added with Mads, so n =
    // 4 takes one Mul and three Mads when nothing folds.
    Value acc = Op2(Op::Mul, Value{v[0]}, MatrixRow(m, c, 0));
    for (int i = 1; i < n; ++i) acc = Op3(Op::Mad, Value{v[static_cast<size_t>(i)]}, MatrixRow(m, c, i), acc);
    return acc;
}

// Mirror image of VectorTimesMatrix for an r by n matrix and a column vector: a dot product per
// row when the rows are compact, otherwise a sum of columns, each scaled by its component of v.
// The result has r components.
Value Lowering::MatrixTimesVector(const Value& m, const Value& v, int r, int n)
{
    bool rowsCompact = true;
    for (int i = 0; i < r; ++i) rowsCompact = rowsCompact && InOneRegister(MatrixRow(m, n, i));
    Value out;
    if (rowsCompact || r == 1) {
        bool folded = AllConstant(v) && AllConstant(m);
        std::uint16_t t = folded ? 0 : NewTemp();
        for (int i = 0; i < r; ++i) {
            Comp into{RegisterFile::Temp, t, static_cast<std::uint8_t>(i)};
            out.push_back(Dot(MatrixRow(m, n, i), v, folded ? nullptr : &into)[0]);
        }
        return out;
    }
    Value acc = Op2(Op::Mul, MatrixColumn(m, r, n, 0), Value{v[0]});
    for (int j = 1; j < n; ++j) acc = Op3(Op::Mad, MatrixColumn(m, r, n, j), Value{v[static_cast<size_t>(j)]}, acc);
    return acc;
}

// The shapes come from the argument types in e, because a flat Value can't tell a 2x2 matrix from
// a four-component vector. The scalar test comes first, so scaling a vector or matrix is a plain
// component-wise Mul.
Value Lowering::Mul(const Expr& e, const Value& a, const Value& b)
{
    const Type& ta = e.args[0]->type;
    const Type& tb = e.args[1]->type;
    if (ta.IsScalar() || tb.IsScalar()) return Op2(Op::Mul, a, b);
    if (ta.IsVector() && tb.IsVector()) return Dot(a, b);
    if (ta.IsVector()) return VectorTimesMatrix(a, b, tb.rows, tb.cols);
    if (tb.IsVector()) return MatrixTimesVector(a, b, ta.rows, ta.cols);
    Value out;
    for (int i = 0; i < ta.rows; ++i) {
        // Matrix times matrix treats each row of a as a vector and appends the resulting rows,
        // which keeps the row-by-row layout: 2x3 times 3x4 gives two rows of four.
        Value row = VectorTimesMatrix(MatrixRow(a, ta.cols, i), b, tb.rows, tb.cols);
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

// Expands along the first row, recursing on the minor that leaves out row 0 and column c, down to
// the direct 2x2 formula. The work grows quickly: a 4x4 matrix expands to four 3x3 minors and so
// twelve 2x2 ones. n must be at least 1.
Value Lowering::Determinant(const Value& m, int n)
{
    auto at = [&](int r, int c) { return Value{m[static_cast<size_t>(r * n + c)]}; };
    if (n == 1) return at(0, 0);
    if (n == 2) return Op2(Op::Add, Op2(Op::Mul, at(0, 0), at(1, 1)), Neg(Op2(Op::Mul, at(0, 1), at(1, 0))));
    Value sum;
    for (int c = 0; c < n; ++c) {
        Value minor;
        for (int r = 1; r < n; ++r)
            for (int k = 0; k < n; ++k)
                if (k != c) minor.push_back(m[static_cast<size_t>(r * n + k)]);
        Value term = Op2(Op::Mul, at(0, c), Determinant(minor, n - 1));
        // Cofactor signs along row 0 alternate + - + -, so the odd columns are subtracted.
        if (c % 2) term = Neg(term);
        sum = sum.empty() ? term : Op2(Op::Add, sum, term);
    }
    return sum;
}

// Three components that aren't all constant use the single Nrm instruction. Other sizes, and
// constants, are scaled by the reciprocal square root of their squared length: (3,4) has dot 25,
// so it is multiplied by 0.2 to give (0.6,0.8).
Value Lowering::Normalize(const Value& v)
{
    if (v.size() == 3 && !AllConstant(v)) {
        shader::Source s = SourceOf(v, 0, 3);
        std::uint16_t t = NewTemp();
        shader::Instruction& in = Emit(Op::Nrm);
        in.dst = shader::Destination{RegisterFile::Temp, t, static_cast<std::uint8_t>(shader::kMaskX | shader::kMaskY | shader::kMaskZ)};
        in.src[0] = s;
        return Value{Comp{RegisterFile::Temp, t, 0}, Comp{RegisterFile::Temp, t, 1}, Comp{RegisterFile::Temp, t, 2}};
    }
    return Op2(Op::Mul, v, Scalar(Op::Rsq, Dot(v, v)));
}

// Works one component at a time, because the SinCos instruction takes a scalar. Constants and
// registers may be mixed: constant components become immediates, the others get a temporary each.
Value Lowering::SinCos(const Value& x, bool wantSin)
{
    Value out;
    for (size_t i = 0; i < x.size(); ++i) {
        if (auto k = ConstantOf(x[i])) {
            out.push_back(Imm(wantSin ? std::sin(*k) : std::cos(*k)));
            continue;
        }
        shader::Source s = SourceOf(Value{x[i]}, 0, 1);
        std::uint16_t t = NewTemp();
        shader::Instruction& in = Emit(Op::SinCos);
        // The instruction puts the cosine in x and the sine in y, so the write mask here and the
        // component returned below must change together.
        in.dst = shader::Destination{RegisterFile::Temp, t, wantSin ? shader::kMaskY : shader::kMaskX};
        in.src[0] = s;
        out.push_back(Comp{RegisterFile::Temp, t, static_cast<std::uint8_t>(wantSin ? 1 : 0)});
    }
    return out;
}

// Coefficients are given lowest power first and the list must not be empty. For {1, 2, 3} at x = 2
// the accumulator goes 3, then 3 * 2 + 2 = 8, then 8 * 2 + 1 = 17.
Value Lowering::Poly(const Value& x, std::initializer_list<double> coefficients)
{
    // Horner: c0 + x (c1 + x (c2 + ...)), highest first in the loop.
    std::vector<double> c(coefficients);
    Value acc = Imms(c.back(), 1);
    for (int i = static_cast<int>(c.size()) - 2; i >= 0; --i) acc = Op3(Op::Mad, acc, x, Imms(c[static_cast<size_t>(i)], 1));
    return acc;
}

// Approximates acos on |x| as a cubic times sqrt(1 - |x|), then mirrors it for negative x. The
// root makes the result 0 at x = 1, and so pi at x = -1; at x = 0 the first coefficient gives
// about pi/2.
Value Lowering::Acos(const Value& x)
{
    Value ax = Op1(Op::Abs, x);
    Value p = Poly(ax, {1.5707288, -0.2121144, 0.0742610, -0.0187293});
    Value r = Op2(Op::Mul, p, Sqrt(Op2(Op::Add, Imms(1, 1), Neg(ax))));
    // acos(-x) = pi - acos(x)
    Value flipped = Op2(Op::Add, Imms(3.14159265358979, 1), Neg(r));
    // Cmp picks its second operand where the first is >= 0 and its third elsewhere, so x = 0 takes
    // the unflipped value.
    return Op3(Op::Cmp, x, r, flipped);
}

// The polynomial is applied to t in 0..1 only. Larger inputs use atan(x) = pi/2 - atan(1/x): for x
// = 2, t is 0.5, r is about 0.4636 and the adjusted result about 1.1071.
Value Lowering::Atan(const Value& x)
{
    Value ax = Op1(Op::Abs, x);
    Value big = Op2(Op::Slt, Imms(1, 1), ax);  // |x| > 1
    Value inv = Scalar(Op::Rcp, ax);
    // big is 1 or 0, so Neg(big) is below zero exactly when |x| > 1, and Cmp then takes the
    // reciprocal.
    Value t = Op3(Op::Cmp, Neg(big), ax, inv);  // a select: 1/|x| is infinite at 0
    Value t2 = Op2(Op::Mul, t, t);
    Value p = Poly(t2, {0.9999993329, -0.3332985605, 0.1994653599, -0.1390853351, 0.0964200441, -0.0559098861,
                        0.0218612288, -0.0040540580});
    Value r = Op2(Op::Mul, p, t);
    Value adjusted = Op2(Op::Add, Imms(1.57079632679490, 1), Neg(r));
    // Blending is fine here, unlike for t, because both candidates are finite; a weight of 0 or 1
    // simply selects one.
    r = Op3(Op::Lrp, big, adjusted, r);
    // atan is odd, so the sign lost in taking |x| is put back last.
    return Op3(Op::Cmp, x, r, Neg(r));
}

// Computes the angle in the first octant from the smaller magnitude over the larger, then undoes
// the reductions in order: swapped axes, negative x, negative y. For y = 1, x = -1: t = 1 gives
// about 0.7854, there is no swap, negative x turns it into pi - 0.7854 = 2.3562, and y >= 0 keeps
// the sign.
Value Lowering::Atan2(const Value& y, const Value& x)
{
    size_t n = std::max(y.size(), x.size());
    Value yy = y, xx = x;
    if (yy.size() == 1) yy.assign(n, y[0]);
    if (xx.size() == 1) xx.assign(n, x[0]);
    Value ax = Op1(Op::Abs, xx), ay = Op1(Op::Abs, yy);
    Value mx = Op2(Op::Max, ax, ay), mn = Op2(Op::Min, ax, ay);
    // The lower bound of 1e-30 keeps the reciprocal finite when both inputs are zero; t is then 0
    // instead of 0 times infinity.
    Value t = Op2(Op::Mul, mn, Scalar(Op::Rcp, Op2(Op::Max, mx, Imms(1e-30, 1))));
    Value t2 = Op2(Op::Mul, t, t);
    Value p = Poly(t2, {0.9999993329, -0.3332985605, 0.1994653599, -0.1390853351, 0.0964200441, -0.0559098861,
                        0.0218612288, -0.0040540580});
    Value r = Op2(Op::Mul, p, t);
    Value swap = Op2(Op::Slt, ax, ay);
    r = Op3(Op::Lrp, swap, Op2(Op::Add, Imms(1.57079632679490, 1), Neg(r)), r);
    Value negX = Op2(Op::Slt, xx, Imms(0, 1));
    r = Op3(Op::Lrp, negX, Op2(Op::Add, Imms(3.14159265358979, 1), Neg(r)), r);
    return Op3(Op::Cmp, yy, r, Neg(r));
}

// Passes `allowed` through and reports the error when it is false, so a caller can test and return
// an empty Value in one step.
bool Lowering::RequireProfile(const Expr& e, bool allowed, const std::string& what)
{
    if (allowed) return true;
    Error(e.location, code::kProfile, "'" + what + "' is not supported by " + profile_.name);
    return false;
}

// Checks the stage and profile before looking at the arguments, then emits one sampling
// instruction and returns all four components of its temporary. Vertex shaders get only the
// explicit-level mode, from major version 3.
Value Lowering::Texture(const Expr& e, const IntrinsicInfo& info, const std::vector<Value>& a)
{
    bool pixel = profile_.stage == shader::Stage::Pixel;
    bool lod = info.mode == TextureMode::Lod;
    if (!pixel) {
        if (profile_.major < 3) {
            Error(e.location, code::kProfile,
                  std::string("'") + info.name + "': vertex shaders sample textures only from vs_3_0, not in " +
                      profile_.name);
            return {};
        }
        if (!lod) {
            Error(e.location, code::kProfile,
                  std::string("'") + info.name + "': vertex shaders sample only with an explicit level (tex2Dlod)");
            return {};
        }
    }
    // Limits for pixel shaders: an explicit level needs major version 3, while explicit gradients
    // are also accepted on an extended earlier profile.
    if (lod && pixel && !RequireProfile(e, profile_.major >= 3, info.name)) return {};
    if (info.mode == TextureMode::Grad && !RequireProfile(e, profile_.major >= 3 || profile_.extended, info.name))
        return {};
    Op op = Op::TexLd;
    switch (info.mode) {
    case TextureMode::Plain: break;
    case TextureMode::Lod: op = Op::TexLdl; break;
    case TextureMode::Proj: op = Op::TexLdp; break;
    case TextureMode::Bias: op = Op::TexLdb; break;
    case TextureMode::Grad: op = Op::TexLdd; break;
    }
    // A sampler travels as a Value whose first component lies in the Sampler file; its index
    // becomes source 1 below.
    if (a[0].empty() || a[0][0].file != RegisterFile::Sampler) {
        Error(e.args[0]->location, code::kTypeMismatch, "the first argument must name a sampler");
        return {};
    }
    shader::Source coord = PlainSource(a[1], 0, static_cast<int>(a[1].size()));
    shader::Source g1, g2;
    // Only the gradient mode has arguments 2 and 3, so they must not be read for other modes.
    if (op == Op::TexLdd) {
        g1 = SourceOf(a[2], 0, static_cast<int>(a[2].size()));
        g2 = SourceOf(a[3], 0, static_cast<int>(a[3].size()));
    }
    std::uint16_t t = NewTemp();
    shader::Instruction& in = Emit(op);
    in.dst = shader::Destination{RegisterFile::Temp, t, shader::kMaskXYZW};
    in.src[0] = coord;
    in.src[1] = shader::Source{RegisterFile::Sampler, a[0][0].index};
    if (op == Op::TexLdd) {
        in.src[2] = g1;
        in.src[3] = g2;
    }
    Value out;
    for (std::uint8_t i = 0; i < 4; ++i) out.push_back(Comp{RegisterFile::Temp, t, i});
    return out;
}

// Intrinsics that write to arguments are handled first, since those arguments need LowerLValue and
// not the plain Lower used for the rest. An empty Value is also the normal result where nothing is
// returned, as for sincos and clip.
Value Lowering::LowerIntrinsic(const Expr& e)
{
    using I = Intrinsic;
    const IntrinsicInfo& info = IntrinsicInfoOf(static_cast<Intrinsic>(e.intrinsic));
    if (info.id == I::Modf || info.id == I::Frexp) {
        Value x = Lower(*e.args[0]);
        Value out = LowerLValue(*e.args[1]);
        if (failed()) return {};
        // What Store writes may be produced straight into the output, so the results
        // read back from there.
        if (info.id == I::Modf) {
            Store(out, Truncate(x));
            return Op2(Op::Add, x, Neg(out));
        }
        // x = m 2^e with 0.5 <= |m| < 1; zero gives 0 and 0.
        Value ax = Op1(Op::Abs, x);
        // For x = 10, log2 is about 3.32, so the exponent is 3 + 1 = 4 and the mantissa 10 / 16 =
        // 0.625.
        Value exponent = Op2(Op::Add, Floor(Scalar(Op::Log, ax)), Imms(1, 1));
        Value mantissa = Op2(Op::Mul, x, Scalar(Op::Exp, Neg(exponent)));
        Value zero = Imms(0, 1);
        // Neg(ax) is >= 0 only when x is zero, so both selects replace what the logarithm of zero
        // would produce.
        Store(out, Op3(Op::Cmp, Neg(ax), zero, exponent));
        return Op3(Op::Cmp, Neg(ax), zero, mantissa);
    }
    if (info.id == I::SinCos) {
        Value x = Lower(*e.args[0]);
        Value s = LowerLValue(*e.args[1]);
        Value c = LowerLValue(*e.args[2]);
        if (failed()) return {};
        Store(s, SinCos(x, true));
        Store(c, SinCos(x, false));
        return {};
    }
    std::vector<Value> a;
    for (const auto& arg : e.args) a.push_back(Lower(*arg));
    // This must come before the switch, whose cases index straight into the arguments and their
    // components.
    if (failed()) return {};
    bool pixel = profile_.stage == shader::Stage::Pixel;
    switch (info.id) {
    case I::Abs: return Op1(Op::Abs, a[0]);
    case I::Acos: return Acos(a[0]);
    case I::Asin: {
        Value half = Imms(1.57079632679490, 1);
        Value c = Acos(a[0]);
        return Op2(Op::Add, half, Neg(c));
    }
    case I::Atan: return Atan(a[0]);
    case I::Atan2: return Atan2(a[0], a[1]);
    case I::All: {
        Value nz = ConvertBase(a[0], BaseType::Float, BaseType::Bool);
        Value acc{nz[0]};
        // Multiplying the flags gives 1 only if none is zero; Any below uses Max so that a single
        // 1 is enough.
        for (size_t i = 1; i < nz.size(); ++i) acc = Op2(Op::Mul, acc, Value{nz[i]});
        return acc;
    }
    case I::Any: {
        Value nz = ConvertBase(a[0], BaseType::Float, BaseType::Bool);
        Value acc{nz[0]};
        for (size_t i = 1; i < nz.size(); ++i) acc = Op2(Op::Max, acc, Value{nz[i]});
        return acc;
    }
    // Adds the distance up to the next integer: for 1.25, frac(-1.25) is 0.75, giving 2. An
    // integer has fraction 0 and stays as it is.
    case I::Ceil: return Op2(Op::Add, a[0], Op1(Op::Frc, Neg(a[0])));
    // Min is applied last, so the upper bound wins if the bounds cross: clamp(5, 8, 3) gives 3.
    case I::Clamp: return Op2(Op::Min, Op2(Op::Max, a[0], a[1]), a[2]);
    case I::Clip:
        if (!pixel) {
            Error(e.location, code::kProfile, "'clip' is only allowed in pixel shaders");
            return {};
        }
        Kill(a[0]);
        return {};
    case I::Cos: return SinCos(a[0], false);
    case I::Sin: return SinCos(a[0], true);
    case I::Tan: {
        Value sine = SinCos(a[0], true);
        Value cosine = SinCos(a[0], false);
        return Op2(Op::Mul, sine, Scalar(Op::Rcp, cosine));
    }
    case I::Cross: {
        if (AllConstant(a[0]) && AllConstant(a[1])) {
            double x[3], y[3];
            for (int i = 0; i < 3; ++i) {
                x[i] = *ConstantOf(a[0][i]);
                y[i] = *ConstantOf(a[1][i]);
            }
            return Value{Imm(x[1] * y[2] - x[2] * y[1]), Imm(x[2] * y[0] - x[0] * y[2]), Imm(x[0] * y[1] - x[1] * y[0])};
        }
        shader::Source s0 = SourceOf(a[0], 0, 3), s1 = SourceOf(a[1], 0, 3);
        std::uint16_t t = NewTemp();
        shader::Instruction& in = Emit(Op::Crs);
        in.dst = shader::Destination{RegisterFile::Temp, t, static_cast<std::uint8_t>(7)};
        in.src[0] = s0;
        in.src[1] = s1;
        return Value{Comp{RegisterFile::Temp, t, 0}, Comp{RegisterFile::Temp, t, 1}, Comp{RegisterFile::Temp, t, 2}};
    }
    case I::Ddx:
    case I::Ddy:
        if (!pixel) {
            Error(e.location, code::kProfile, std::string("'") + info.name + "' is only allowed in pixel shaders");
            return {};
        }
        if (!RequireProfile(e, profile_.major >= 3 || profile_.extended, info.name)) return {};
        return Op1(info.id == I::Ddx ? Op::Dsx : Op::Dsy, a[0]);
    case I::Degrees: return Op2(Op::Mul, a[0], Imms(57.2957795130823, 1));
    case I::Radians: return Op2(Op::Mul, a[0], Imms(0.0174532925199433, 1));
    case I::Distance: return Length(Op2(Op::Add, a[0], Neg(a[1])));
    case I::Dot: return Dot(a[0], a[1]);
    // Op::Exp is base 2, so x is first multiplied by log2(e).
    case I::Exp: return Scalar(Op::Exp, Op2(Op::Mul, a[0], Imms(1.44269504088896, 1)));
    case I::Exp2: return Scalar(Op::Exp, a[0]);
    case I::Floor: return Floor(a[0]);
    case I::Fmod: return Fmod(a[0], a[1]);
    case I::Frac: return Op1(Op::Frc, a[0]);
    case I::Length: return Length(a[0]);
    // Lrp takes the weight first and the value for weight 1 second, hence the reversed arguments:
    // lerp(2, 6, 0.25) is 0.25 * 6 + 0.75 * 2 = 3.
    case I::Lerp: return Op3(Op::Lrp, a[2], a[1], a[0]);
    case I::Lit: {
        // The instruction reads the two dot products from x and y and the exponent from w; z is
        // just filled.
        Value v{a[0][0], a[1][0], Imm(0), a[2][0]};
        shader::Source s = SourceOf(v, 0, 4);
        std::uint16_t t = NewTemp();
        shader::Instruction& in = Emit(Op::Lit);
        in.dst = shader::Destination{RegisterFile::Temp, t, shader::kMaskXYZW};
        in.src[0] = s;
        Value out;
        for (std::uint8_t i = 0; i < 4; ++i) out.push_back(Comp{RegisterFile::Temp, t, i});
        return out;
    }
    case I::Log:
    case I::Log10: {
        Value l = Scalar(Op::Log, a[0]);
        // Scales a base 2 logarithm by ln 2 or log10 2: log10(8) is 3 * 0.30103, about 0.903.
        Value k = Imms(info.id == I::Log ? 0.693147180559945 : 0.301029995663981, 1);
        return Op2(Op::Mul, l, k);
    }
    case I::Log2: return Scalar(Op::Log, a[0]);
    case I::Max: return Op2(Op::Max, a[0], a[1]);
    case I::Min: return Op2(Op::Min, a[0], a[1]);
    case I::Mul: return Mul(e, a[0], a[1]);
    case I::Normalize: return Normalize(a[0]);
    case I::Pow: return Scalar(Op::Pow, a[0], &a[1]);
    case I::Reflect: {
        // i - 2 dot(n, i) n
        Value d = Dot(a[1], a[0]);
        Value twice = Op2(Op::Add, d, d);
        return Op3(Op::Mad, Neg(twice), a[1], a[0]);
    }
    case I::Refract: {
        // k = 1 - eta^2 (1 - dot(n,i)^2); k < 0 ? 0 : eta i - (eta dot(n,i) + sqrt(k)) n
        Value d = Dot(a[1], a[0]);
        Value eta = a[2];
        Value k = Op3(Op::Mad, Neg(d), d, Imms(1, 1));
        Value eta2 = Op2(Op::Mul, eta, eta);
        // k now holds 1 - dot^2 and becomes the full expression. With eta = 1.5 and dot = -0.5: 1
        // - 2.25 * 0.75 = -0.6875, so the result is zero.
        k = Op3(Op::Mad, Neg(eta2), k, Imms(1, 1));
        // Both outcomes are computed before one is selected, so the root's input is clamped at 0.
        // The final Cmp must test the unclamped k.
        Value root = Sqrt(Op2(Op::Max, k, Imms(0, 1)));
        Value f = Op3(Op::Mad, eta, d, root);
        Value scaled = Op2(Op::Mul, eta, a[0]);
        Value along = Op2(Op::Mul, f, a[1]);
        Value r = Op2(Op::Add, scaled, Neg(along));
        return Op3(Op::Cmp, k, r, Imms(0, 1));
    }
    // Halves go up, not away from zero: 2.5 gives 3 and -2.5 gives -2.
    case I::Round: return Floor(Op2(Op::Add, a[0], Imms(0.5, 1)));
    case I::Rsqrt: return Scalar(Op::Rsq, a[0]);
    case I::Saturate: return Op1(Op::Mov, a[0], true);
    case I::Sign: {
        Value zero = Imms(0, 1);
        Value positive = Op2(Op::Slt, zero, a[0]);
        Value negative = Op2(Op::Slt, a[0], zero);
        return Op2(Op::Add, positive, Neg(negative));
    }
    case I::Smoothstep: {
        Value range = Op2(Op::Add, a[1], Neg(a[0]));
        Value x = Op2(Op::Add, a[2], Neg(a[0]));
        Value s = Op2(Op::Mul, x, Scalar(Op::Rcp, range));
        s = Op1(Op::Mov, s, true);
        Value minusTwo = Imms(-2, 1);
        Value three = Imms(3, 1);
        Value poly = Op3(Op::Mad, minusTwo, s, three);
        // s * s * (3 - 2s): with edges 2 and 6 and input 3, s is 0.25 and the result 0.0625 * 2.5
        // = 0.15625.
        return Op2(Op::Mul, Op2(Op::Mul, s, s), poly);
    }
    case I::Sqrt: return Sqrt(a[0]);
    case I::Step: return Op2(Op::Sge, a[1], a[0]);
    case I::Transpose: {
        const Type& t = e.args[0]->type;
        Value out;
        // Columns run in the outer loop, so a 2x3 matrix is read in the order 0, 3, 1, 4, 2, 5.
        for (int c = 0; c < t.cols; ++c)
            for (int r = 0; r < t.rows; ++r) out.push_back(a[0][static_cast<size_t>(r) * t.cols + c]);
        return out;
    }
    case I::Trunc: return Truncate(a[0]);
    case I::Cosh:
    case I::Sinh: {
        Value up = Scalar(Op::Exp, Op2(Op::Mul, a[0], Imms(1.44269504088896, 1)));
        Value down = Scalar(Op::Exp, Op2(Op::Mul, a[0], Imms(-1.44269504088896, 1)));
        return Op2(Op::Mul, Op2(Op::Add, up, info.id == I::Cosh ? down : Neg(down)), Imms(0.5, 1));
    }
    case I::Tanh: {
        // 1 - 2 / (e^2x + 1), which stays finite for large |x|
        Value e2 = Scalar(Op::Exp, Op2(Op::Mul, a[0], Imms(2.88539008177793, 1)));
        Value r = Scalar(Op::Rcp, Op2(Op::Add, e2, Imms(1, 1)));
        return Op3(Op::Mad, r, Imms(-2, 1), Imms(1, 1));
    }
    case I::Fwidth:
        if (!pixel) {
            Error(e.location, code::kProfile, "'fwidth' is only allowed in pixel shaders");
            return {};
        }
        if (!RequireProfile(e, profile_.major >= 3 || profile_.extended, info.name)) return {};
        return Op2(Op::Add, Op1(Op::Abs, Op1(Op::Dsx, a[0])), Op1(Op::Abs, Op1(Op::Dsy, a[0])));
    case I::Ldexp: return Op2(Op::Mul, a[0], Scalar(Op::Exp, a[1]));
    case I::FaceForward: {
        // -n sign(dot(i, ng))
        Value d = Dot(a[1], a[2]);
        Value zero = Imms(0, 1);
        // The sign is 1, 0 or -1, so a dot product of exactly zero gives a zero vector.
        Value sign = Op2(Op::Add, Op2(Op::Slt, zero, d), Neg(Op2(Op::Slt, d, zero)));
        return Op2(Op::Mul, Neg(a[0]), sign);
    }
    // A NaN does not compare >= even to itself, so Sge yields 0 and the result is 1.
    case I::IsNan: return Op2(Op::Add, Imms(1, 1), Neg(Op2(Op::Sge, a[0], a[0])));
    case I::IsInf: return Op2(Op::Slt, Imms(3.4028234663852886e38, 1), Op1(Op::Abs, a[0]));
    // The bound is the largest finite float. NaN fails this comparison and the one for IsInf, so
    // both give 0 for it.
    case I::IsFinite: return Op2(Op::Sge, Imms(3.4028234663852886e38, 1), Op1(Op::Abs, a[0]));
    case I::Determinant: return Determinant(a[0], e.args[0]->type.rows);
    case I::ColorToUbyte4: {
        // The colour's bytes in memory order (b, g, r, a), as integers.
        Value bgra{a[0][2], a[0][1], a[0][0], a[0][3]};
        // Truncation drops the fraction: 1.0 becomes 255 and 0.5 becomes 127.
        return Truncate(Op2(Op::Mul, bgra, Imms(255.001953, 1)));
    }
    default:
        // Texture intrinsics are recognised by their form, not listed by id; whatever else has no
        // case falls through to the error below.
        if (info.form == IntrinsicForm::Texture) return Texture(e, info, a);
        break;
    }
    Error(e.location, code::kNoOverload, std::string("'") + info.name + "' is not supported");
    return {};
}

}  // namespace hlsl
