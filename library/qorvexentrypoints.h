/*
 * qorvexentrypoints.h - every entry point of qorvex.h, once.
 *
 * QORVEX_ENTRYPOINTS(X) expands X(name) for each function in the order the
 * header declares them. Whatever must name all of them (the export map and
 * its checks, the fake library, run-time loaders) is made from this list, so
 * that a new function is added here and where it is built, used or tested.
 * The build reads the names with a regular expression: keep one X(name) a line.
 */
#ifndef QORVEXENTRYPOINTS_H
#define QORVEXENTRYPOINTS_H

#define QORVEX_ENTRYPOINTS(X)                                                                                \
    X(encodefile_qv)                                                                                         \
    X(decodefile_qv)                                                                                         \
    X(deletefile_qv)                                                                                         \
    X(encodeStream_qv)                                                                                       \
    X(decodeStream_qv)                                                                                       \
    X(encodeMemory_qv)                                                                                       \
    X(decodeMemory_qv)

#endif
