#pragma once
// In-place sorting of arrays of fixed-size records by a caller's greater-than predicate:
// after(a, b) is true when record a must come after record b. A quicksort with a median-of-
// three pivot and an explicit stack, leaving partitions of ten records or fewer to one final
// insertion pass. The predicate gets the addresses of two records and must not change them.

// For arrays of at most 32,767 records (larger ones are sorted all the same).
void quicksort(char* base, unsigned long count, short record_size, bool (*after)(void*, void*));
// No limit on the record count.
void lquicksort(char* base, unsigned long count, short record_size, bool (*after)(void*, void*));
