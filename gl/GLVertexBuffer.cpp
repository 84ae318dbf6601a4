/*
 * Wraps one GL buffer name with its target, usage and allocated size. The name comes from
 * GLObjectRegistry at construction or on first use, and release() only queues it, so the
 * destructor may run on a thread other than the one that made it. Creating, sizing, filling and
 * binding need a current context.
 */
#include "gl/GLVertexBuffer.h"

#include <GL/glew.h>

#include "core/InternalError.h"
#include "gl/GLObjectRegistry.h"

GLVertexBuffer::GLVertexBuffer(unsigned int target, unsigned int usage, bool createNow, const char* label)
    : target(target), usage(usage), label(label)
{
    if (createNow)
        generateName();
}

GLVertexBuffer::~GLVertexBuffer()
{
    release();
}

const char* GLVertexBuffer::labelOrDefault() const
{
    return label != nullptr ? label : "GLVertexBuffer VBO";
}

void GLVertexBuffer::generateName()
{
    GLObjectRegistry::genBuffers(1, &name, labelOrDefault());
}

void GLVertexBuffer::create(std::int64_t size)
{
    // A name already held would otherwise be lost without its release.
    release();
    generateName();
    allocatedSize = 0;
    if (size > 0)
        resize(size);
}

// Reallocates whenever the size differs, and the old contents are lost. With 1000 bytes allocated,
// resize(600) gives new storage while reserve(600) does nothing.
void GLVertexBuffer::resize(std::int64_t size)
{
    if (!hasName()) {
        create(size);
        return;
    }
    if (size <= 0 || size == allocatedSize)
        return;
    glBindBuffer(target, name);
    glBufferData(target, static_cast<GLsizeiptr>(size), nullptr, usage);
    allocatedSize = size;
    glBindBuffer(target, 0);
}

void GLVertexBuffer::reserve(std::int64_t size)
{
    if (!hasName()) {
        create(size);
        return;
    }
    if (size <= 0 || allocatedSize >= size)
        return;
    glBindBuffer(target, name);
    glBufferData(target, static_cast<GLsizeiptr>(size), nullptr, usage);
    allocatedSize = size;
    glBindBuffer(target, 0);
}

// Only a new name is bound here; with an existing one the caller must have called bind(), as
// glBufferData() fills whatever is bound to target. The buffer stays bound afterwards.
void GLVertexBuffer::setData(std::int64_t size, const void* data)
{
    if (!hasName()) {
        generateName();
        glBindBuffer(target, name);
    }
    glBufferData(target, static_cast<GLsizeiptr>(size), data, usage);
    allocatedSize = size;
}

void GLVertexBuffer::bind() const
{
    // Binding name 0 would silently unbind the target.
    if (!hasName())
        GS_RAISE_INTERNAL_ERROR("GLVertexBuffer::bind() on a buffer without a name", __LINE__);
    glBindBuffer(target, name);
}

void GLVertexBuffer::unbind() const
{
    glBindBuffer(target, 0);
}

void GLVertexBuffer::release()
{
    if (!hasName())
        return;
    GLObjectRegistry::deleteBuffers(1, &name);
    // Cleared so that a second release() returns early and the next use generates a new name.
    name = kNoName;
    allocatedSize = 0;
}
