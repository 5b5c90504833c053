// Table of training samples of one object: `features` rows of `capacity` doubles, feature f
// of sample j at rows[f][j]. The caller writes sample `count` into every row, then calls
// increment(); readers use samples 0 .. count - 1 only.
#pragma once

class DataSample {
  public:
    // The rows' values are undefined until the caller writes them.
    DataSample(int object, int capacity, int features);
    ~DataSample();
    DataSample(const DataSample&) = delete;
    DataSample& operator=(const DataSample&) = delete;

    // One more sample stored; a full table stays as it is.
    void increment();
    // "DataSample[features,count]", no line break.
    virtual void output();

    int object;
    int count = 0;
    int capacity;
    int features;
    double** rows;
};
