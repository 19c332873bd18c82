// Only what the compiler's code expects of a C and C++ runtime lives here,
// where no runtime is linked: the memory routines that GCC calls for copies
// and fills of its own, and the C++ runtime's few hooks a static program
// meets. Nothing is allocated, so no operator new is here to be called.

#include <cstddef>
#include <cstdint>

extern "C" {

// The loops are kept as loops: GCC would make calls of these very routines
// of them.
[[gnu::optimize("no-tree-loop-distribute-patterns")]] void* memcpy(void* target, const void* source,
                                                                   std::size_t count) {
    auto* to = static_cast<unsigned char*>(target);
    const auto* from = static_cast<const unsigned char*>(source);
    for (std::size_t i = 0; i < count; ++i) {
        to[i] = from[i];
    }
    return target;
}

[[gnu::optimize("no-tree-loop-distribute-patterns")]] void* memmove(void* target,
                                                                    const void* source,
                                                                    std::size_t count) {
    auto* to = static_cast<unsigned char*>(target);
    const auto* from = static_cast<const unsigned char*>(source);
    if (to < from) {
        for (std::size_t i = 0; i < count; ++i) {
            to[i] = from[i];
        }
    } else {
        for (std::size_t i = count; i > 0; --i) {
            to[i - 1] = from[i - 1];
        }
    }
    return target;
}

[[gnu::optimize("no-tree-loop-distribute-patterns")]] void* memset(void* target, int value,
                                                                   std::size_t count) {
    auto* to = static_cast<unsigned char*>(target);
    for (std::size_t i = 0; i < count; ++i) {
        to[i] = static_cast<unsigned char>(value);
    }
    return target;
}

int memcmp(const void* first, const void* second, std::size_t count) {
    const auto* a = static_cast<const unsigned char*>(first);
    const auto* b = static_cast<const unsigned char*>(second);
    for (std::size_t i = 0; i < count; ++i) {
        if (a[i] != b[i]) {
            return a[i] < b[i] ? -1 : 1;
        }
    }
    return 0;
}

[[gnu::optimize("no-tree-loop-distribute-patterns")]] std::size_t strlen(const char* text) {
    std::size_t length = 0;
    while (text[length] != '\0') {
        ++length;
    }
    return length;
}

// A pure virtual function called, or a static object's destructor
// registered: neither can end a kernel, which has no exit to run them at.
[[noreturn]] void __cxa_pure_virtual() {
    for (;;) {
        asm volatile("cli; hlt");
    }
}
int __cxa_atexit(void (*)(void*), void*, void*) { return 0; }
void* __dso_handle = nullptr;
}
