/*
 * Allocates and frees the per-feature sample rows and counts the samples stored.
 */
#include "inpaint/model/classifiers/DataSample.h"

#include <cstdio>

DataSample::DataSample(int objectIndex, int sampleCapacity, int featureCount)
    : object(objectIndex),
      capacity(sampleCapacity),
      features(featureCount),
      rows(new double*[featureCount > 0 ? featureCount : 0]) {
    for (int f = 0; f < features; ++f) {
        rows[f] = new double[capacity > 0 ? capacity : 0];
    }
}

DataSample::~DataSample() {
    for (int f = 0; f < features; ++f) {
        delete[] rows[f];
    }
    delete[] rows;
}

void DataSample::increment() {
    if (count != capacity) {
        ++count;
    }
}

void DataSample::output() {
    std::printf("DataSample[%d,%d]", features, count);
}
