'use strict';
module.exports = require('../tools/harness');
