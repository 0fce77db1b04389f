// The frame recorder against a table that logs each call with what a draw
// reads through the array pointers at the moment of the draw.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/GlApi.h"
#include "graphics/GlFrameRecorder.h"

namespace {
std::vector<std::string> gLog;
const GLvoid* gVertices = nullptr;
const GLvoid* gColors = nullptr;

std::string drawText(GLsizei count, const GLvoid* indices) {
    std::string text = "draw";
    for (GLsizei i = 0; i < count; ++i) {
        const uint16_t index = static_cast<const uint16_t*>(indices)[i];
        const auto* v = static_cast<const float*>(gVertices) + 2 * index;
        text += " " + std::to_string(v[0]) + "," + std::to_string(v[1]);
        if (gColors) text += "/" + std::to_string(static_cast<const uint8_t*>(gColors)[4 * index]);
    }
    return text;
}

GlApi loggingTable() {
    GlApi t{};
    t.enable = [](GLenum cap) { gLog.push_back("enable " + std::to_string(cap)); };
    t.clear = [](GLbitfield mask) { gLog.push_back("clear " + std::to_string(mask)); };
    t.color4f = [](GLfloat r, GLfloat, GLfloat, GLfloat a) {
        gLog.push_back("color4f " + std::to_string(r) + " " + std::to_string(a));
    };
    t.loadMatrixf = [](const GLfloat* m) { gLog.push_back("loadMatrixf " + std::to_string(m[5])); };
    t.enableClientState = [](GLenum array) { gLog.push_back("enableClientState " + std::to_string(array)); };
    t.disableClientState = [](GLenum array) {
        if (array == GL_COLOR_ARRAY) gColors = nullptr;
        gLog.push_back("disableClientState " + std::to_string(array));
    };
    t.vertexPointer = [](GLint size, GLenum, GLsizei, const GLvoid* pointer) {
        gVertices = pointer;
        gLog.push_back("vertexPointer " + std::to_string(size));
    };
    t.colorPointer = [](GLint size, GLenum, GLsizei, const GLvoid* pointer) {
        gColors = pointer;
        gLog.push_back("colorPointer " + std::to_string(size));
    };
    t.drawElements = [](GLenum, GLsizei count, GLenum, const GLvoid* indices) {
        gLog.push_back(drawText(count, indices));
    };
    t.getError = []() -> GLenum {
        gLog.push_back("getError");
        return GL_NO_ERROR;
    };
    return t;
}

// The table in `gl` for one test.
struct LoggingGl {
    LoggingGl() {
        saved = gl;
        gl = loggingTable();
        gLog.clear();
        gVertices = gColors = nullptr;
    }
    ~LoggingGl() { gl = saved; }
    GlApi saved;
};

// A frame of two draws from the same arrays, the second after the data
// changed in place; `shift` moves every vertex.
void drawFrame(float shift, bool askError = false) {
    std::vector<float> vertices = {0 + shift, 0, 1 + shift, 0, 1 + shift, 1, 0 + shift, 1};
    std::vector<uint8_t> colors = {10, 0, 0, 0, 20, 0, 0, 0, 30, 0, 0, 0, 40, 0, 0, 0};
    const uint16_t first[] = {0, 1, 2};
    const uint16_t second[] = {0, 2, 3};
    GLfloat matrix[16] = {};
    matrix[5] = 2.0f;
    gl.clear(GL_COLOR_BUFFER_BIT);
    gl.loadMatrixf(matrix);
    gl.enableClientState(GL_VERTEX_ARRAY);
    gl.vertexPointer(2, GL_FLOAT, 0, vertices.data());
    gl.enableClientState(GL_COLOR_ARRAY);
    gl.colorPointer(4, GL_UNSIGNED_BYTE, 0, colors.data());
    gl.drawElements(GL_TRIANGLES, 3, GL_UNSIGNED_SHORT, first);
    if (askError) gl.getError();
    vertices[0] = 5 + shift;
    colors[0] = 50;
    gl.disableClientState(GL_COLOR_ARRAY);
    gl.color4f(0.5f, 0, 0, 1);
    gl.drawElements(GL_TRIANGLES, 3, GL_UNSIGNED_SHORT, second);
    gl.enable(GL_BLEND);
}

std::vector<std::string> directLog(float shift) {
    gLog.clear();
    drawFrame(shift);
    return gLog;
}

// Records one frame and makes it when it has to be shown; true when shown.
bool heldFrame(GlFrameRecorder& recorder, float shift, bool askError = false) {
    recorder.begin();
    drawFrame(shift, askError);
    if (!recorder.end()) return false;
    recorder.replay();
    recorder.shown();
    return true;
}
}  // namespace

// A call added to the GL table without a way through the recorder would be
// a null pointer in every menu frame.
TEST(GlFrameRecorder, EveryCallOfTheTableHasAWayThrough) { EXPECT_TRUE(GlFrameRecorder::recordsEveryCall()); }

TEST(GlFrameRecorder, AHeldFrameMakesTheSameCallsReadingWhatEachDrawRead) {
    LoggingGl table;
    const std::vector<std::string> direct = directLog(0);
    ASSERT_EQ(direct.size(), 11u);
    EXPECT_EQ(direct[6], "draw 0.000000,0.000000/10 1.000000,0.000000/20 1.000000,1.000000/30");
    GlFrameRecorder recorder;
    gLog.clear();
    recorder.begin();
    drawFrame(0);
    EXPECT_TRUE(gLog.empty());  // nothing reached the table yet
    EXPECT_TRUE(recorder.end());
    recorder.replay();
    // The second draw read changed data through the same pointer: the
    // replay points at the copy of it first.
    std::vector<std::string> expected = direct;
    expected.insert(expected.begin() + 9, "vertexPointer 2");
    EXPECT_EQ(gLog, expected);
    // The table is back in place.
    gLog.clear();
    gl.clear(1);
    EXPECT_EQ(gLog, std::vector<std::string>{"clear 1"});
}

TEST(GlFrameRecorder, AFrameLikeTheOneShownIsNeitherMadeNorShown) {
    LoggingGl table;
    GlFrameRecorder recorder;
    EXPECT_TRUE(heldFrame(recorder, 0));
    gLog.clear();
    EXPECT_FALSE(heldFrame(recorder, 0));
    EXPECT_TRUE(gLog.empty());
    // Changed vertex data alone makes it new.
    gLog.clear();
    EXPECT_TRUE(heldFrame(recorder, 0.25f));
    const std::vector<std::string> made = gLog;
    std::vector<std::string> expected = directLog(0.25f);
    expected.insert(expected.begin() + 9, "vertexPointer 2");
    EXPECT_EQ(made, expected);
    EXPECT_FALSE(heldFrame(recorder, 0.25f));
    // So does a picture lost outside the frames.
    recorder.forget();
    EXPECT_TRUE(heldFrame(recorder, 0.25f));
    EXPECT_FALSE(heldFrame(recorder, 0.25f));
}

TEST(GlFrameRecorder, ACallThatCannotWaitMakesWhatIsHeldAndLetsTheRestThrough) {
    LoggingGl table;
    gLog.clear();
    drawFrame(0, true);
    const std::vector<std::string> direct = gLog;
    GlFrameRecorder recorder;
    gLog.clear();
    recorder.begin();
    drawFrame(0, true);
    // The error query came after the first draw, and the rest followed it
    // (after the pointers were set back where the code had put them).
    ASSERT_GE(gLog.size(), 8u);
    EXPECT_EQ(gLog[6], direct[6]);
    EXPECT_EQ(gLog[7], "vertexPointer 2");
    EXPECT_EQ(gLog[8], "colorPointer 4");
    EXPECT_EQ(gLog[9], "getError");
    EXPECT_EQ(gLog.back(), direct.back());
    EXPECT_TRUE(recorder.end());
    recorder.replay();
    recorder.shown();
    // Such a frame is never the one compared with.
    EXPECT_TRUE(heldFrame(recorder, 0, true));
    EXPECT_TRUE(heldFrame(recorder, 0));
    EXPECT_FALSE(heldFrame(recorder, 0));
}
