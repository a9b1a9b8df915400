/*
 * Fills in shader configurations by hand, without going through the register state. simple_config
 * describes one stage that shows the vertex colour, textured adds a coordinate and a texture
 * lookup to it, and golden_configs builds its named cases from these two by changing a few fields.
 * Within a block c is often pushed, altered and pushed again, so a later case inherits whatever
 * the earlier one set and the order of the lines matters.
 */
#include "shader_configs.h"

namespace vantor::gx::testing {

ShaderConfig simple_config() {
    ShaderConfig c;
    // The fourth number is the offset in the vertex: position takes bytes 0 to 11, colour starts
    // at 12, and the stride is 16.
    c.attrs[9] = {1, 3, 4, 0, 0, 0, 0, 0};
    c.attrs[11] = {1, 1, 5, 12, 0, 0, 0, 0};
    c.vertexStride = 16;
    c.numTevStages = 1;
    TevStageConfig& st = c.tevStages[0];
    // Input 15 is zero and 10 the rasterised colour, so only d contributes; alpha does the same
    // with 7 and 5.
    st.colorIn = {15, 15, 15, 10};
    st.alphaIn = {7, 7, 7, 5};
    st.channel = 4;
    c.colorChannels[0].matSrc = 1;
    c.colorChannels[2].matSrc = 1;
    return c;
}

namespace {

ShaderConfig textured(ShaderConfig c) {
    // Two floats after the colour, at offset 16, bring the stride to 24.
    c.attrs[13] = {1, 2, 4, 16, 0, 0, 0, 0};
    c.vertexStride = 24;
    c.texGens[0] = {1, 4, 60, 125, 0, 0, {}};
    TevStageConfig& st = c.tevStages[0];
    st.texCoord = 0;
    st.texMap = 0;
    // Mixing from zero to the texture by the rasterised colour multiplies the two: 0.5 and 0.5
    // give 0.25.
    st.colorIn = {15, 8, 10, 15};
    st.alphaIn = {7, 4, 5, 7};
    return c;
}

} // namespace

std::vector<NamedConfig> golden_configs() {
    std::vector<NamedConfig> out;
    {
        ShaderConfig c = simple_config();
        c.flags = 1;
        c.texGens[0] = {1, 0, 60, 125, 0, 0, {}};
        c.tevStages[0].texCoord = 0;
        out.push_back({"lines", c});
        c.flags = 3;
        // Adds a single byte behind the colour, hence the stride of 17. The generator and
        // coordinate of the lines case stay in place.
        c.attrs[0] = {1, 1, 0, 16, 0, 0, 0, 0};
        c.vertexStride = 17;
        out.push_back({"points", c});
    }
    {
        ShaderConfig c = simple_config();
        // The normal is an 8-bit index, so it adds one byte to the vertex and not three
        // components.
        c.attrs[10] = {2, 3, 3, 16, 6, 14, 0, 0};
        c.vertexStride = 17;
        c.colorChannels[0] = {0, 0, 2, 0, 1, {}}; // specular
        c.colorChannels[2] = {1, 1, 0, 0, 1, {}};
        c.colorChannels[1] = {0, 0, 1, 1, 1, {}}; // spot
        c.tevStages[0].colorIn = {10, 15, 15, 15};
        c.tevStages[0].colorIn[1] = 15;
        c.numTevStages = 2;
        c.tevStages[1].colorIn = {15, 15, 15, 0};
        c.tevStages[1].colorIn[1] = 10;
        // Takes half of the previous stage and half of the second channel: 0.2 and 0.6 give 0.4.
        c.tevStages[1].colorIn = {0, 10, 13, 15};
        c.tevStages[1].channel = 5;
        c.tevStages[1].alphaIn = {7, 7, 7, 0};
        out.push_back({"specular_spot_lighting", c, 0, 1});
    }
    {
        ShaderConfig c = textured(simple_config());
        // Nine floats, 36 bytes, follow the 24 of the textured vertex, which makes 60.
        c.attrs[10] = {1, 9, 4, 24, 0, 0, 0, 0};
        c.vertexStride = 60;
        c.texGens[1] = {3, 21, 60, 125, 0, 0, {}}; // bump 1 offsets coordinate 0
        c.numTevStages = 2;
        c.tevStages[1] = c.tevStages[0];
        c.tevStages[1].texCoord = 1;
        c.tevStages[1].colorIn = {0, 8, 13, 15};
        out.push_back({"bump", c});
    }
    {
        ShaderConfig c = textured(simple_config());
        c.numIndStages = 1;
        c.indStages[0] = {0, 1, 1, 2};
        c.numTevStages = 3;
        c.tevStages[0].indMtx = 1;
        c.tevStages[0].indBias = 7;
        c.tevStages[0].indWrapS = 3;
        c.tevStages[0].indWrapT = 6;
        c.tevStages[1] = c.tevStages[0];
        c.tevStages[1].indMtx = 6;
        c.tevStages[1].indFormat = 2;
        c.tevStages[1].indAddPrev = 1;
        c.tevStages[1].colorIn = {0, 8, 13, 15};
        // The copy keeps the format, bias and add-previous setting of stage 1; only the matrix and
        // the wraps are cleared below.
        c.tevStages[2] = c.tevStages[1];
        c.tevStages[2].indMtx = 0;
        c.tevStages[2].indWrapS = 0;
        c.tevStages[2].indWrapT = 0;
        c.tevStages[2].channel = 7;
        c.tevStages[2].indAlphaSel = 2;
        c.tevStages[2].alphaIn = {7, 7, 7, 5};
        out.push_back({"indirect_wrap_add_previous", c});
    }
    {
        ShaderConfig c = textured(simple_config());
        c.numTevStages = 3;
        // Ops from 8 up are comparisons that add c to d when the test on a and b holds; even ones
        // test for greater, odd ones for equal. Stage 2 returns to plain arithmetic.
        c.tevStages[0].colorOp = {8, 0, 0, 1, 1, {}};
        c.tevStages[0].alphaOp = {10, 0, 0, 2, 0, {}};
        c.tevStages[1].colorIn = {2, 4, 9, 15};
        c.tevStages[1].colorOp = {14, 0, 0, 0, 0, {}};
        c.tevStages[1].alphaIn = {1, 2, 4, 7};
        c.tevStages[1].alphaOp = {15, 0, 0, 0, 1, {}};
        c.tevStages[1].texMap = 0;
        c.tevStages[1].texCoord = 0;
        c.tevStages[2].colorIn = {0, 4, 14, 15};
        c.tevStages[2].kcSel = 29;
        c.tevStages[2].colorOp = {1, 1, 3, 3, 0, {}};
        c.tevStages[2].alphaIn = {0, 6, 2, 7};
        c.tevStages[2].kaSel = 5;
        c.tevStages[2].alphaOp = {0, 2, 1, 2, 0, {}};
        // None of this stage's inputs is a texture, so it has no map.
        c.tevStages[2].texMap = 255;
        out.push_back({"compare_operations", c});
    }
    for (uint8_t fog : {2, 4, 5, 6, 7, 14}) {
        ShaderConfig c = simple_config();
        c.fogType = fog;
        if (fog == 14) c.flags = 4;
        out.push_back({"fog_" + std::to_string(fog), c});
    }
    {
        ShaderConfig c = simple_config();
        c.alphaCompare = {4, 0, 0, 7, 0};
        out.push_back({"alpha_greater_zero_and_always", c});
        // Alpha cannot be below 0 and the second test never passes, so this rejects every pixel.
        c.alphaCompare = {1, 0, 1, 0, 0};
        out.push_back({"alpha_less_zero_or_never", c});
        // At least 10 xor at most 200: values 10 to 200 meet both and fail, while 5 and 220 meet
        // one and pass.
        c.alphaCompare = {6, 10, 2, 3, 200};
        out.push_back({"alpha_xor", c, 1});
    }
    {
        ShaderConfig c = textured(simple_config());
        out.push_back({"dual_source", c, 2, 1});
    }
    {
        // Reachable corner cases: no stage (initial count), a stage sampling coordinate 255, a
        // coordinate copying a later generator and a bump generator offsetting a later one.
        ShaderConfig c = simple_config();
        c.numTevStages = 0;
        out.push_back({"no_stages", c});
        c = textured(simple_config());
        c.tevStages[0].texCoord = 255;
        out.push_back({"coordinate_255", c});
        // Starts again from a fresh config so that coordinate 255 does not carry over; the cases
        // after this one build on it.
        c = textured(simple_config());
        c.texGens[0] = {1, 14, 60, 125, 0, 0, {}};
        out.push_back({"later_source", c});
        c.attrs[10] = {1, 3, 4, 24, 0, 0, 0, 0};
        c.texGens[0] = {2, 21, 60, 125, 0, 3, {}};
        out.push_back({"bump_later_source", c});
        c.texGens[0] = {1, 21, 60, 125, 0, 0, {}};
        c.texGens[0].src = 21;
        out.push_back({"coordinate_without_generator", c});
    }
    return out;
}

} // namespace vantor::gx::testing
