// A move-only owner of a block from malloc, so that decoded bytes can grow with realloc (which remaps
// large blocks instead of copying them) and be handed to the engine without another copy.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <string_view>
#include <utility>

namespace host {

class MallocBuffer {
public:
    MallocBuffer() = default;
    // Takes over `data`, which must come from malloc or realloc; `size` bytes of it are in use.
    MallocBuffer(void* data, std::size_t size) : m_data(static_cast<unsigned char*>(data)), m_size(size) {}
    MallocBuffer(MallocBuffer&& other) noexcept
        : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0)) {}
    MallocBuffer& operator=(MallocBuffer&& other) noexcept {
        if (this != &other) {
            std::free(m_data);
            m_data = std::exchange(other.m_data, nullptr);
            m_size = std::exchange(other.m_size, 0);
        }
        return *this;
    }
    MallocBuffer(MallocBuffer const&) = delete;
    MallocBuffer& operator=(MallocBuffer const&) = delete;
    ~MallocBuffer() { std::free(m_data); }

    // A block of `size` bytes whose contents are not set yet, or an empty buffer when there is no memory.
    static MallocBuffer allocate(std::size_t size) {
        void* data = std::malloc(size == 0 ? 1 : size);
        return data ? MallocBuffer(data, size) : MallocBuffer();
    }

    // Makes the block `size` bytes long with realloc, keeping the bytes that fit; false, with the block as
    // it was, when there is no memory for it.
    [[nodiscard]] bool resize(std::size_t size) {
        void* data = std::realloc(m_data, size == 0 ? 1 : size);
        if (!data)
            return false;
        m_data = static_cast<unsigned char*>(data);
        m_size = size;
        return true;
    }

    unsigned char* data() { return m_data; }
    unsigned char const* data() const { return m_data; }
    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    // The bytes as characters (a text, a hash's input).
    std::string_view view() const { return {reinterpret_cast<char const*>(m_data), m_size}; }

    // Gives up ownership; the caller frees the block with std::free.
    unsigned char* release() {
        m_size = 0;
        return std::exchange(m_data, nullptr);
    }

private:
    unsigned char* m_data = nullptr;
    std::size_t m_size = 0;
};

} // namespace host
