#pragma once

// What a draw sent to GL and what it left on the target, counted by GL's queries: the primitives
// generated (counted before culling and clipping) and the samples that passed the depth test.
#include <cstdint>

#include "platform/d3d9/gl_api.h"

struct ZnGLDrawn {
    uint64_t primitives = 0;
    uint64_t samples = 0;
};

template <class Draw> ZnGLDrawn ZnCountDrawn(Draw draw)
{
    GLuint queries[2] = {0, 0};
    glGenQueries(2, queries);
    glBeginQuery(GL_PRIMITIVES_GENERATED, queries[0]);
    glBeginQuery(GL_SAMPLES_PASSED, queries[1]);
    draw();
    glEndQuery(GL_SAMPLES_PASSED);
    glEndQuery(GL_PRIMITIVES_GENERATED);
    glFinish();
    GLuint primitives = 0, samples = 0;
    glGetQueryObjectuiv(queries[0], GL_QUERY_RESULT, &primitives);
    glGetQueryObjectuiv(queries[1], GL_QUERY_RESULT, &samples);
    glDeleteQueries(2, queries);
    return {primitives, samples};
}
