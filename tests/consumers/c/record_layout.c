/* Prints the size, alignment and field offsets of the header's records. Built
   once as C and once as C++, it must print the same: the records are laid out
   alike in both languages. */
#include <stddef.h>
#include <stdio.h>

#include <console80/console.h>

/* A record's alignment is the offset of a record that follows one char. */
#define ALIGNMENT_PROBE(record)     \
    struct record##AlignmentProbe { \
        char first;                 \
        record second;              \
    };
ALIGNMENT_PROBE(ConsoleState)
ALIGNMENT_PROBE(SignedInput)
ALIGNMENT_PROBE(RegisterSnapshot)

#define SHOW_RECORD(record)                                                  \
    printf("%s: size %u, alignment %u\n", #record, (unsigned)sizeof(record), \
           (unsigned)offsetof(struct record##AlignmentProbe, second))
#define SHOW_FIELD(record, field)                                               \
    printf("  %s at %u, %u bytes\n", #field, (unsigned)offsetof(record, field), \
           (unsigned)sizeof(((record*)0)->field))

int main(void) {
    SHOW_RECORD(ConsoleState);
    SHOW_FIELD(ConsoleState, initialised);
    SHOW_FIELD(ConsoleState, input_handle);
    SHOW_FIELD(ConsoleState, output_handle);
    SHOW_RECORD(SignedInput);
    SHOW_FIELD(SignedInput, value);
    SHOW_FIELD(SignedInput, valid);
    SHOW_RECORD(RegisterSnapshot);
    SHOW_FIELD(RegisterSnapshot, EAX);
    SHOW_FIELD(RegisterSnapshot, EFL);
    return 0;
}
